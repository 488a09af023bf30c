#include "platform/linux/X11KeyEventSource.h"

#include "core/app/Logger.h"
#include "core/hotkey/HotkeyConfig.h"
#include "platform/linux/PhysicalKeyTable.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <ctime>

namespace kavel {

namespace {

struct RawKeyMask
{
    xcb_input_event_mask_t head;
    quint32 bits;
};

quint64 flagsOf(Qt::KeyboardModifiers modifiers)
{
    quint64 flags = 0;
    if (modifiers & Qt::ControlModifier) {
        flags |= ModifierFlag::command;
    }
    if (modifiers & Qt::MetaModifier) {
        flags |= ModifierFlag::control;
    }
    if (modifiers & Qt::AltModifier) {
        flags |= ModifierFlag::option;
    }
    if (modifiers & Qt::ShiftModifier) {
        flags |= ModifierFlag::shift;
    }
    return flags;
}

} // namespace

X11KeyEventSource::X11KeyEventSource(Logger &logger, QObject *parent)
    : QObject(parent)
    , m_logger(logger)
{
    if (connectToDisplay()) {
        m_logger.log(QStringLiteral("[X11KeyEventSource] Available: XInput2 raw key events"));
    }
}

X11KeyEventSource::~X11KeyEventSource()
{
    if (m_connection) {
        xcb_disconnect(m_connection);
    }
}

bool X11KeyEventSource::connectToDisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        m_logger.log(QStringLiteral("[X11KeyEventSource] Unavailable: no X display"));
        return false;
    }
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        m_logger.log(QStringLiteral("[X11KeyEventSource] Unavailable: cannot connect to the X display"));
        return false;
    }
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_input_id);
    // Raw events of master devices need XInput 2.2 to be announced.
    xcb_input_xi_query_version_reply_t *version = extension && extension->present
        ? xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), nullptr)
        : nullptr;
    const bool usable = version && (version->major_version > 2 || version->minor_version >= 2);
    std::free(version);
    if (!usable) {
        xcb_disconnect(connection);
        m_logger.log(QStringLiteral("[X11KeyEventSource] Unavailable: the X server lacks XInput 2.2"));
        return false;
    }

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    RawKeyMask mask { { XCB_INPUT_DEVICE_ALL_MASTER, 1 },
                      XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE };
    xcb_input_xi_select_events(connection, screens.data->root, 1, &mask.head);
    xcb_flush(connection);

    m_connection = connection;
    m_xinputOpcode = extension->major_opcode;
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11KeyEventSource::readEvents);
    readEvents();
    return true;
}

void X11KeyEventSource::readEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
            const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
            const auto *raw = reinterpret_cast<const xcb_input_raw_key_press_event_t *>(event);
            if (generic->extension == m_xinputOpcode
                && (generic->event_type == XCB_INPUT_RAW_KEY_PRESS
                    || generic->event_type == XCB_INPUT_RAW_KEY_RELEASE)) {
                onRawKey(raw->detail, generic->event_type == XCB_INPUT_RAW_KEY_PRESS, raw->time);
            }
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        m_logger.error(QStringLiteral("[X11KeyEventSource] Lost the X display; global key events stop"));
        m_notifier->setEnabled(false);
    }
}

void X11KeyEventSource::onRawKey(quint32 keycode, bool pressed, quint32 time)
{
    if (!pressed) {
        m_held.remove(keycode);
        return;
    }
    // A press of a key that is still down is the keyboard's auto-repeat.
    const bool repeat = m_held.contains(keycode);
    m_held.insert(keycode);
    const std::optional<quint16> code = PhysicalKeyTable::virtualKeyCode(keycode);
    if (!code || PhysicalKeyTable::modifierFlag(keycode) != 0) {
        return;
    }
    quint64 modifiers = 0;
    for (quint32 held : std::as_const(m_held)) {
        modifiers |= PhysicalKeyTable::modifierFlag(held);
    }
    const KeyEvent event { *code, modifiers, repeat, secondsSinceBoot(time) };
    const auto handlers = m_global;
    for (const auto &[token, handler] : handlers) {
        handler(event);
    }
}

std::optional<KeyMonitorToken> X11KeyEventSource::addGlobalMonitor(std::function<void(const KeyEvent &)> handler)
{
    if (!m_connection) {
        return std::nullopt;
    }
    const KeyMonitorToken token = m_nextToken++;
    m_global.emplace(token, std::move(handler));
    return token;
}

KeyMonitorToken X11KeyEventSource::addLocalMonitor(std::function<bool(const KeyEvent &)> handler)
{
    if (m_local.empty() && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    const KeyMonitorToken token = m_nextToken++;
    m_local.emplace(token, std::move(handler));
    return token;
}

void X11KeyEventSource::removeMonitor(KeyMonitorToken token)
{
    m_global.erase(token);
    if (m_local.erase(token) && m_local.empty() && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool X11KeyEventSource::eventFilter(QObject *watched, QEvent *event)
{
    // A key reaches its window first and is then handed on to widgets; it is judged once, there.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        return onLocalKey(*static_cast<const QKeyEvent *>(event));
    }
    return QObject::eventFilter(watched, event);
}

bool X11KeyEventSource::onLocalKey(const QKeyEvent &event)
{
    const std::optional<quint16> code = PhysicalKeyTable::virtualKeyCode(event.nativeScanCode());
    if (!code || PhysicalKeyTable::modifierFlag(event.nativeScanCode()) != 0) {
        return false;
    }
    const KeyEvent key { *code, flagsOf(event.modifiers()), event.isAutoRepeat(),
                         secondsSinceBoot(static_cast<quint32>(event.timestamp())) };
    bool swallowed = false;
    const auto handlers = m_local;
    for (const auto &[token, handler] : handlers) {
        swallowed = handler(key) || swallowed;
    }
    return swallowed;
}

double X11KeyEventSource::secondsSinceBoot(quint32 x11Time)
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    // The difference modulo 2^32, read as signed: how long ago the event happened.
    const auto ago = static_cast<qint32>(static_cast<quint32>(nowMs) - x11Time);
    return double(nowMs - ago) / 1000.0;
}

} // namespace kavel
