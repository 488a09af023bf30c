#pragma once

#include <QString>

namespace kavel {

// Which global hotkey fired.
enum class HotkeyTriggerAction { verify, translate };

// The notification posted for the action.
QString notificationName(HotkeyTriggerAction action);
// "Verify" or "Translate", as log lines name it.
QString logName(HotkeyTriggerAction action);

} // namespace kavel
