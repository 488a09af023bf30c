#pragma once

#include "ScreenshotScene.h"

namespace kavel {

// The accessibility permission window, before and after the grant.
ScreenshotScene permissionScene();

} // namespace kavel
