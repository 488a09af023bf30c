#pragma once

#include "ScreenshotScene.h"

namespace kavel {

// The history window with records of every age, and with practice on.
ScreenshotScene historyScene();

} // namespace kavel
