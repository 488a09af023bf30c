#pragma once

#include "ScreenshotScene.h"

namespace kavel {

// The capture panel in its main states: empty, a translation, a verification with corrections,
// the local spelling list, the exhausted quota and an error.
ScreenshotScene panelScene();

} // namespace kavel
