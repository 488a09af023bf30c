#pragma once

#include <QtGlobal>

#include <optional>

namespace kavel {

// The desktop's window manager, for a window that must take the keyboard and give it back.
class WindowSystem
{
public:
    virtual ~WindowSystem() = default;

    // A compositor draws window opacity and translucent corners.
    virtual bool supportsTranslucency() const = 0;
    // The window that has the keyboard, when known.
    virtual std::optional<quint64> activeWindow() const = 0;
    // Asks for window to get the keyboard. eventTimestamp (seconds since boot) is the user's key
    // press that asked for it, so a window manager that prevents focus stealing lets it through.
    virtual void activateWindow(quint64 window, std::optional<double> eventTimestamp) = 0;
};

} // namespace kavel
