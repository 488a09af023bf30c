#pragma once

#include "core/accessibility/AccessibilitySettingsOpening.h"

namespace kavel::testing {

// Accessibility settings that a test says are installed or not; counts the openings.
class FakeAccessibilitySettings : public AccessibilitySettingsOpening
{
public:
    bool canOpen() const override { return installed; }
    bool open() override
    {
        ++openings;
        return installed;
    }

    bool installed = true;
    int openings = 0;
};

} // namespace kavel::testing
