/*
 * Works out from QT_QPA_PLATFORM, WAYLAND_DISPLAY and DISPLAY which windowing system Qt will use.
 * For X11 it connects once to prove that the display answers.
 */
#include "platform/linux/DisplayAvailability.h"

#include <QByteArray>

#include <xcb/xcb.h>

namespace kavel {

std::optional<QString> DisplayAvailability::missingDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A platform that is neither xcb nor wayland, such as offscreen, needs no display at all.
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland")) {
        return std::nullopt;
    }
    // A Wayland session is accepted without connecting, unless Qt was told to use xcb.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !platform.startsWith("xcb")) {
        return std::nullopt;
    }
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        return QStringLiteral("no display: DISPLAY is not set; Kavel runs in a graphical desktop session");
    }
    // xcb_connect returns a connection object even when it fails, so the error is read from it and
    // it is always disconnected.
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!reached) {
        return QStringLiteral("no display: cannot open the X display \"%1\"").arg(QString::fromLocal8Bit(display));
    }
    return std::nullopt;
}

} // namespace kavel
