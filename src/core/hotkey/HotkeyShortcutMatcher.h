#pragma once

#include "core/hotkey/HotkeyConfig.h"
#include "core/hotkey/HotkeyTriggerAction.h"

#include <QList>

#include <optional>

namespace kavel {

// Whether a key-down is one of the configured shortcuts.
class HotkeyShortcutMatcher
{
public:
    HotkeyShortcutMatcher() = delete;

    // The key-event modifier set of a stored shortcut: its Command, Shift, Option, Control and
    // Function bits, nothing else.
    static quint64 nsModifierFlags(quint64 modifierFlagsRawValue);
    // Same key, and the event's device-independent modifiers (bits 16 to 31) exactly the shortcut's:
    // Caps Lock or the keypad bit make a press match nothing; left/right bits never matter.
    static bool matches(quint16 keyCode, quint64 modifierFlags, const HotkeyConfig &hotkey);
    // translate before verify, so equal shortcuts count as translate.
    static std::optional<HotkeyTriggerAction> trigger(quint16 keyCode, quint64 modifierFlags,
                                                      const HotkeyConfig &configuredHotkey,
                                                      const HotkeyConfig &configuredTranslateHotkey);
    static bool isReservedRecorderShortcut(quint16 keyCode, quint64 modifierFlags,
                                           const QList<HotkeyConfig> &reservedHotkeys);
};

} // namespace kavel
