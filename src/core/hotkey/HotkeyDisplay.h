#pragma once

#include "core/hotkey/HotkeyConfig.h"

#include <QString>
#include <QStringList>

namespace kavel {

// How shortcuts are named on screen: the original key symbols, or the names Linux desktops use.
enum class KeyNaming { symbols, linuxDesktop };

// The naming the Linux build shows.
inline constexpr KeyNaming platformKeyNaming = KeyNaming::linuxDesktop;

// Text renderings of a shortcut.
class HotkeyDisplay
{
public:
    // Modifiers in the fixed order Command, Control, Option, Shift, Function, then the key, joined " + ".
    static QString displayString(const HotkeyConfig &config, KeyNaming naming = platformKeyNaming);
    // One keycap label per modifier, then the key.
    static QStringList displayParts(const HotkeyConfig &config, KeyNaming naming = platformKeyNaming);
    // The key's name; "Key" and the decimal code for keys outside the table.
    static QString keyCodeToString(quint16 keyCode, KeyNaming naming = platformKeyNaming);

private:
    static QStringList labels(const HotkeyConfig &config, KeyNaming naming, bool keycaps);
};

} // namespace kavel
