#pragma once

#include "core/hotkey/HotkeyConfig.h"

#include <QString>

#include <optional>

namespace kavel {

class KavelSettings;

// The panel's keyboard texts and in-panel shortcuts, read from the settings on every use.
namespace PanelShortcuts {

// The in-panel shortcut of a stored shortcut: the key from the fixed US-layout table (Escape and
// Return besides); none for any other key. Command is Ctrl, Control is Meta, Option is Alt.
std::optional<QKeyCombination> shortcut(const HotkeyConfig &config);
// "<verify> verify  •  <translate> translate", as the empty panel shows it.
QString hotkeyChipText(const KavelSettings &settings);
// Every panel shortcut in one line, ending with "Esc close".
QString footerShortcutText(const KavelSettings &settings);

} // namespace PanelShortcuts

} // namespace kavel
