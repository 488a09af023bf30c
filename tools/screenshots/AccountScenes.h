#pragma once

#include "ScreenshotScene.h"

namespace kavel {

// The account window, signed out and signed in.
ScreenshotScene accountWindowScene();
// Each of the five onboarding steps.
ScreenshotScene onboardingScene();

} // namespace kavel
