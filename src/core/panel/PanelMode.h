#pragma once

#include <QString>

#include <array>

namespace kavel {

// What the panel does with its text; the raw value doubles as the action button's label.
enum class PanelMode { translate, verify };

inline constexpr std::array<PanelMode, 2> allPanelModes { PanelMode::translate, PanelMode::verify };

// "Translate" or "Verify".
QString rawValue(PanelMode mode);

} // namespace kavel
