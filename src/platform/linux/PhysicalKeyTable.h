#pragma once

#include <QtGlobal>

#include <optional>

namespace kavel {

// The fixed table between X keycodes (evdev code + 8) and the stored virtual key codes of the
// physical keys (2 = the key labelled D on a US layout).
namespace PhysicalKeyTable {

std::optional<quint16> virtualKeyCode(quint32 x11Keycode);
std::optional<quint32> x11Keycode(quint16 virtualKeyCode);
// The stored modifier bit a modifier key sets: Ctrl = Command, Super = Control, Alt = Option,
// Shift = Shift; 0 for every other key.
quint64 modifierFlag(quint32 x11Keycode);

} // namespace PhysicalKeyTable

} // namespace kavel
