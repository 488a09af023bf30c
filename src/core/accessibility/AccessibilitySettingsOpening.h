#pragma once

namespace kavel {

// The desktop's own accessibility settings, where the user switches assistive technologies on.
class AccessibilitySettingsOpening
{
public:
    virtual ~AccessibilitySettingsOpening() = default;

    // Whether a settings program that can show them is installed.
    virtual bool canOpen() const = 0;
    // Starts that program; false when none is installed or it could not be started.
    virtual bool open() = 0;
};

} // namespace kavel
