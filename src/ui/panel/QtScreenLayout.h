#pragma once

#include "core/panel/PanelGeometry.h"

namespace kavel {

// The desktop's screens and pointer as the placement rules take them.
ScreenLayout currentScreenLayout();

} // namespace kavel
