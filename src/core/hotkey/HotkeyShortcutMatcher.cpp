/*
 * Compares key-downs with stored shortcuts by key code and an exact modifier set. Both trigger
 * selection and the recorder's reserved check are built on matches.
 */
#include "core/hotkey/HotkeyShortcutMatcher.h"

#include <algorithm>

namespace kavel {

namespace {

constexpr quint64 kDeviceIndependentFlagsMask = 0xffff0000;

} // namespace

quint64 HotkeyShortcutMatcher::nsModifierFlags(quint64 modifierFlagsRawValue)
{
    return modifierFlagsRawValue & ModifierFlag::deviceIndependentMask;
}

bool HotkeyShortcutMatcher::matches(quint16 keyCode, quint64 modifierFlags, const HotkeyConfig &hotkey)
{
    // The event side keeps bits 16 to 31 and the stored side keeps only its modifier bits. Because
    // equality is exact, Command+Shift+K does not match a stored Command+K.
    return keyCode == hotkey.keyCode
        && (modifierFlags & kDeviceIndependentFlagsMask) == nsModifierFlags(hotkey.modifierFlagsRawValue);
}

std::optional<HotkeyTriggerAction> HotkeyShortcutMatcher::trigger(quint16 keyCode, quint64 modifierFlags,
                                                                  const HotkeyConfig &configuredHotkey,
                                                                  const HotkeyConfig &configuredTranslateHotkey)
{
    if (matches(keyCode, modifierFlags, configuredTranslateHotkey)) {
        return HotkeyTriggerAction::translate;
    }
    if (matches(keyCode, modifierFlags, configuredHotkey)) {
        return HotkeyTriggerAction::verify;
    }
    return std::nullopt;
}

bool HotkeyShortcutMatcher::isReservedRecorderShortcut(quint16 keyCode, quint64 modifierFlags,
                                                       const QList<HotkeyConfig> &reservedHotkeys)
{
    // An empty list reserves nothing and returns false.
    return std::ranges::any_of(reservedHotkeys,
                               [&](const HotkeyConfig &reserved) { return matches(keyCode, modifierFlags, reserved); });
}

} // namespace kavel
