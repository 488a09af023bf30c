#pragma once

#include "ScreenshotScene.h"

namespace kavel {

// The tray menu signed in and each tab of the settings window.
ScreenshotScene settingsScene();

} // namespace kavel
