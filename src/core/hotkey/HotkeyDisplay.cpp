/*
 * Turns a shortcut into labels: each set modifier bit in the fixed table order, then the key's
 * name, joined with " + " for one string or kept apart for keycap display. Linux naming replaces
 * the modifier symbols and a few key names, and a key code with no entry becomes "Key" followed by
 * its number.
 */
#include "core/hotkey/HotkeyDisplay.h"

#include <array>

namespace kavel {

namespace {

// Three labels per modifier bit: the bare symbol, the keycap form with a word, and the Linux word.
struct ModifierNames
{
    quint64 flag;
    const char16_t *symbol;
    const char16_t *symbolKeycap;
    const char16_t *linuxName;
};

// In display order. On Linux, Command is Ctrl and Control is the Super key.
constexpr std::array<ModifierNames, 5> kModifiers { {
    { ModifierFlag::command, u"⌘", u"⌘ Cmd", u"Ctrl" },
    { ModifierFlag::control, u"⌃", u"⌃ Ctrl", u"Super" },
    { ModifierFlag::option, u"⌥", u"⌥ Opt", u"Alt" },
    { ModifierFlag::shift, u"⇧", u"⇧ Shift", u"Shift" },
    { ModifierFlag::function, u"fn", u"fn", u"Fn" },
} };

struct KeyName
{
    quint16 keyCode;
    const char16_t *name;
};

// Searched linearly and not sorted by code, so order here does not affect lookup.
constexpr std::array<KeyName, 68> kKeyNames { {
    { 0, u"A" },    { 1, u"S" },      { 2, u"D" },       { 3, u"F" },       { 4, u"H" },    { 5, u"G" },
    { 6, u"Z" },    { 7, u"X" },      { 8, u"C" },       { 9, u"V" },       { 11, u"B" },   { 12, u"Q" },
    { 13, u"W" },   { 14, u"E" },     { 15, u"R" },      { 16, u"Y" },      { 17, u"T" },   { 31, u"O" },
    { 32, u"U" },   { 34, u"I" },     { 35, u"P" },      { 37, u"L" },      { 38, u"J" },   { 40, u"K" },
    { 45, u"N" },   { 46, u"M" },     { 18, u"1" },      { 19, u"2" },      { 20, u"3" },   { 21, u"4" },
    { 22, u"6" },   { 23, u"5" },     { 25, u"9" },      { 26, u"7" },      { 28, u"8" },   { 29, u"0" },
    { 24, u"=" },   { 27, u"-" },     { 30, u"]" },      { 33, u"[" },      { 39, u"'" },   { 41, u";" },
    { 42, u"\\" },  { 43, u"," },     { 44, u"/" },      { 47, u"." },      { 50, u"`" },   { 36, u"Return" },
    { 48, u"Tab" }, { 49, u"Space" }, { 51, u"Delete" }, { 53, u"Escape" }, { 122, u"F1" }, { 120, u"F2" },
    { 99, u"F3" },  { 118, u"F4" },   { 96, u"F5" },     { 97, u"F6" },     { 98, u"F7" },  { 100, u"F8" },
    { 101, u"F9" }, { 109, u"F10" },  { 103, u"F11" },   { 111, u"F12" },   { 123, u"←" },  { 124, u"→" },
    { 125, u"↓" },  { 126, u"↑" },
} };

// Where Linux keyboards label a key differently.
constexpr std::array<KeyName, 3> kLinuxKeyNames { {
    { 36, u"Enter" },
    { 51, u"Backspace" },
    { 53, u"Esc" },
} };

} // namespace

QString HotkeyDisplay::displayString(const HotkeyConfig &config, KeyNaming naming)
{
    return labels(config, naming, false).join(QStringLiteral(" + "));
}

QStringList HotkeyDisplay::displayParts(const HotkeyConfig &config, KeyNaming naming)
{
    return labels(config, naming, true);
}

QString HotkeyDisplay::keyCodeToString(quint16 keyCode, KeyNaming naming)
{
    // Linux overrides are tried first; other codes fall through to the shared table.
    if (naming == KeyNaming::linuxDesktop) {
        for (const KeyName &key : kLinuxKeyNames) {
            if (key.keyCode == keyCode) {
                return QString::fromUtf16(key.name);
            }
        }
    }
    for (const KeyName &key : kKeyNames) {
        if (key.keyCode == keyCode) {
            return QString::fromUtf16(key.name);
        }
    }
    // Example: key code 200 has no entry and shows as "Key200".
    return QStringLiteral("Key") + QString::number(keyCode);
}

QStringList HotkeyDisplay::labels(const HotkeyConfig &config, KeyNaming naming, bool keycaps)
{
    QStringList parts;
    for (const ModifierNames &modifier : kModifiers) {
        // Raw bits are tested, but only the five table bits are looked at, so other bits never
        // show.
        if ((config.modifierFlagsRawValue & modifier.flag) == 0) {
            continue;
        }
        // Linux naming ignores keycaps; otherwise keycaps choose the longer label.
        const char16_t *label = naming == KeyNaming::linuxDesktop ? modifier.linuxName
            : keycaps                                             ? modifier.symbolKeycap
                                                                  : modifier.symbol;
        parts.append(QString::fromUtf16(label));
    }
    // Example: defaultTranslateHotkey gives "⌘ + ⌥ + D" with other naming and "Ctrl + Alt + D"
    // with Linux naming, command before option by table order.
    parts.append(keyCodeToString(config.keyCode, naming));
    return parts;
}

} // namespace kavel
