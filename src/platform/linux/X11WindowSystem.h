#pragma once

#include "core/ports/WindowSystem.h"

struct xcb_connection_t;

namespace kavel {

class Logger;

// The window system over X11 and the EWMH hints: the active window from the root window's
// _NET_ACTIVE_WINDOW, activation by a _NET_ACTIVE_WINDOW request carrying the key press's
// server time, and translucency when a compositing manager owns _NET_WM_CM_Sn.
// Without an X display every answer is "no" and activation does nothing.
class X11WindowSystem : public WindowSystem
{
public:
    explicit X11WindowSystem(Logger &logger);
    ~X11WindowSystem() override;
    X11WindowSystem(const X11WindowSystem &) = delete;
    X11WindowSystem &operator=(const X11WindowSystem &) = delete;

    bool supportsTranslucency() const override;
    std::optional<quint64> activeWindow() const override;
    void activateWindow(quint64 window, std::optional<double> eventTimestamp) override;

    // Seconds since boot as the X server's millisecond time, which wraps at 32 bits.
    static quint32 serverTime(double secondsSinceBoot);

private:
    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    quint32 m_activeWindowAtom = 0;
    quint32 m_compositorAtom = 0;
};

} // namespace kavel
