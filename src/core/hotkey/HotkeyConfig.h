#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

namespace kavel {

// Modifier bits in the stored shortcut layout.
namespace ModifierFlag {
inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 command = 0x100000;
inline constexpr quint64 function = 0x800000;
// The five bits that display and matching look at; others are carried along untouched.
inline constexpr quint64 deviceIndependentMask = shift | control | option | command | function;
} // namespace ModifierFlag

// A keyboard shortcut: the physical key's virtual key code and modifier bits.
struct HotkeyConfig
{
    quint16 keyCode = 0;
    quint64 modifierFlagsRawValue = 0;

    static const HotkeyConfig defaultVerifyHotkey;
    static const HotkeyConfig defaultTranslateHotkey;
    static const HotkeyConfig defaultSwapLanguagesShortcut;
    static const HotkeyConfig defaultRecaptureShortcut;
    static const HotkeyConfig defaultTranslateModeShortcut;
    static const HotkeyConfig defaultVerifyModeShortcut;

    // Only the five modifier bits.
    quint64 modifierFlags() const { return modifierFlagsRawValue & ModifierFlag::deviceIndependentMask; }

    // {"keyCode": ..., "modifierFlagsRawValue": ...}
    QByteArray toJson() const;
    // Fails when a member is missing, is not an integer, or does not fit its width.
    static std::expected<HotkeyConfig, QString> fromJson(const QByteArray &json);

    friend bool operator==(const HotkeyConfig &, const HotkeyConfig &) = default;
};

inline constexpr HotkeyConfig HotkeyConfig::defaultVerifyHotkey { 2, ModifierFlag::command };
inline constexpr HotkeyConfig HotkeyConfig::defaultTranslateHotkey { 2, ModifierFlag::command | ModifierFlag::option };
inline constexpr HotkeyConfig HotkeyConfig::defaultSwapLanguagesShortcut {
    1, ModifierFlag::command | ModifierFlag::shift
};
inline constexpr HotkeyConfig HotkeyConfig::defaultRecaptureShortcut { 15, ModifierFlag::command };
inline constexpr HotkeyConfig HotkeyConfig::defaultTranslateModeShortcut { 18, ModifierFlag::command };
inline constexpr HotkeyConfig HotkeyConfig::defaultVerifyModeShortcut { 19, ModifierFlag::command };

} // namespace kavel
