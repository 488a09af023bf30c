#pragma once

#include <QString>

#include <optional>

namespace kavel {

// Whether the windowing system Qt is about to open can be reached. Qt aborts when it cannot, so
// the launch asks first and ends with a plain message instead.
class DisplayAvailability
{
public:
    // EX_UNAVAILABLE: the display is a service the program needs.
    static constexpr int noDisplayStatus = 69;

    // One line saying why no window can be shown, or nothing when a display is there (or Qt was
    // told to draw without one, as with QT_QPA_PLATFORM=offscreen).
    static std::optional<QString> missingDisplay();
};

} // namespace kavel
