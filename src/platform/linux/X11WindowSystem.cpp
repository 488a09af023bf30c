#include "platform/linux/X11WindowSystem.h"

#include "core/app/Logger.h"

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>

namespace kavel {

namespace {

quint32 atomNamed(xcb_connection_t *connection, const QByteArray &name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    const quint32 atom = reply ? reply->atom : quint32(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// _NET_ACTIVE_WINDOW's source indication for a normal application.
constexpr quint32 kSourceApplication = 1;

} // namespace

X11WindowSystem::X11WindowSystem(Logger &logger)
{
    int screenNumber = 0;
    xcb_connection_t *connection
        = qEnvironmentVariableIsEmpty("DISPLAY") ? nullptr : xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection) {
            xcb_disconnect(connection);
        }
        logger.log(QStringLiteral("[X11WindowSystem] Unavailable: no X display"));
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    m_connection = connection;
    m_root = screens.data->root;
    m_activeWindowAtom = atomNamed(connection, "_NET_ACTIVE_WINDOW");
    m_compositorAtom = atomNamed(connection, "_NET_WM_CM_S" + QByteArray::number(screenNumber));
}

X11WindowSystem::~X11WindowSystem()
{
    if (m_connection) {
        xcb_disconnect(m_connection);
    }
}

quint32 X11WindowSystem::serverTime(double secondsSinceBoot)
{
    return static_cast<quint32>(static_cast<quint64>(std::llround(secondsSinceBoot * 1000.0)));
}

bool X11WindowSystem::supportsTranslucency() const
{
    if (!m_connection) {
        return false;
    }
    xcb_get_selection_owner_reply_t *reply
        = xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_compositorAtom), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

std::optional<quint64> X11WindowSystem::activeWindow() const
{
    if (!m_connection) {
        return std::nullopt;
    }
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, m_activeWindowAtom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::optional<quint64> window;
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        const quint32 value = *static_cast<const quint32 *>(xcb_get_property_value(reply));
        if (value != XCB_WINDOW_NONE) {
            window = value;
        }
    }
    std::free(reply);
    return window;
}

void X11WindowSystem::activateWindow(quint64 window, std::optional<double> eventTimestamp)
{
    if (!m_connection || window == 0) {
        return;
    }
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window);
    event.type = m_activeWindowAtom;
    event.data.data32[0] = kSourceApplication;
    event.data.data32[1] = eventTimestamp ? serverTime(*eventTimestamp) : quint32(XCB_CURRENT_TIME);
    event.data.data32[2] = activeWindow().value_or(XCB_WINDOW_NONE);
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(m_connection);
}

} // namespace kavel
