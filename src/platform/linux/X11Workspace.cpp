#include "platform/linux/X11Workspace.h"

#include "platform/linux/DesktopEntry.h"

#include "core/app/Logger.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>

#include <xcb/xcb.h>

#include <cstdlib>

namespace kavel {

namespace {

// A window stack deeper than this is not a real one.
constexpr int kMaxAncestors = 32;

quint32 internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name), nullptr);
    const quint32 atom = reply ? reply->atom : quint32(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The environment a process was started with; empty when it is not readable (another user's).
QMap<QByteArray, QByteArray> processEnvironment(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    QMap<QByteArray, QByteArray> environment;
    if (!file.open(QIODevice::ReadOnly)) {
        return environment;
    }
    for (const QByteArray &entry : file.readAll().split('\0')) {
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0) {
            environment.insert(entry.left(equals), entry.mid(equals + 1));
        }
    }
    return environment;
}

} // namespace

X11Workspace::X11Workspace(Logger &logger, QObject *parent)
    : Workspace(parent)
{
    int screenNumber = 0;
    xcb_connection_t *connection
        = qEnvironmentVariableIsEmpty("DISPLAY") ? nullptr : xcb_connect(nullptr, &screenNumber);
    if (connection && !xcb_connection_has_error(connection)) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i) {
            xcb_screen_next(&screens);
        }
        m_connection = connection;
        m_root = screens.data->root;
        m_activeWindowAtom = internAtom(connection, "_NET_ACTIVE_WINDOW");
        m_pidAtom = internAtom(connection, "_NET_WM_PID");
    } else if (connection) {
        xcb_disconnect(connection);
    }

    const bool sleepWatched = QDBusConnection::systemBus().connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(onPrepareForSleep(bool)));
    logger.log(QStringLiteral("[X11Workspace] %1; sleep and wake %2")
                   .arg(m_connection
                            ? QStringLiteral("Available: frontmost application from the X display")
                            : QStringLiteral("Unavailable: no X display, the frontmost application is unknown"),
                        sleepWatched ? QStringLiteral("from logind") : QStringLiteral("unavailable (no system bus)")));
}

X11Workspace::~X11Workspace()
{
    if (m_connection) {
        xcb_disconnect(m_connection);
    }
}

std::optional<quint32> X11Workspace::windowProperty(quint32 window, quint32 property, quint32 type) const
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 1), nullptr);
    std::optional<quint32> value;
    if (reply && reply->type == type && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        value = *static_cast<const quint32 *>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return value;
}

std::optional<qint64> X11Workspace::pidOfWindowOrAncestor(quint32 window) const
{
    for (int depth = 0; depth < kMaxAncestors && window != XCB_WINDOW_NONE && window != m_root; ++depth) {
        if (const auto pid = windowProperty(window, m_pidAtom, XCB_ATOM_CARDINAL); pid && *pid > 0) {
            return qint64(*pid);
        }
        xcb_query_tree_reply_t *tree
            = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        window = tree ? tree->parent : quint32(XCB_WINDOW_NONE);
        std::free(tree);
    }
    return std::nullopt;
}

std::optional<qint64> X11Workspace::frontmostApplicationPid() const
{
    if (!m_connection || xcb_connection_has_error(m_connection)) {
        return std::nullopt;
    }
    if (const auto active = windowProperty(m_root, m_activeWindowAtom, XCB_ATOM_WINDOW); active && *active) {
        return pidOfWindowOrAncestor(*active);
    }
    xcb_get_input_focus_reply_t *focus
        = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    const quint32 window = focus ? focus->focus : quint32(XCB_WINDOW_NONE);
    std::free(focus);
    if (window == XCB_WINDOW_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT) {
        return std::nullopt;
    }
    return pidOfWindowOrAncestor(window);
}

std::optional<RunningApplication> X11Workspace::runningApplication(qint64 pid) const
{
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    if (pid <= 0 || !QFileInfo::exists(proc)) {
        return std::nullopt;
    }
    RunningApplication app;
    app.processIdentifier = pid;
    // Launchers name the desktop entry they started a program from.
    const auto environment = processEnvironment(pid);
    const QString desktopFile = QString::fromLocal8Bit(environment.value("GIO_LAUNCHED_DESKTOP_FILE"));
    if (!desktopFile.isEmpty()) {
        app.bundleIdentifier = QFileInfo(desktopFile).completeBaseName();
        app.localizedName = desktopEntryValue(desktopFile, QStringLiteral("Name")).value_or(QString());
    } else if (environment.contains("FLATPAK_ID")) {
        app.bundleIdentifier = QString::fromLocal8Bit(environment.value("FLATPAK_ID"));
    }
    if (app.bundleIdentifier.isEmpty()) {
        const QString executable = QFileInfo(proc + QStringLiteral("/exe")).symLinkTarget();
        QFile comm(proc + QStringLiteral("/comm"));
        app.bundleIdentifier = !executable.isEmpty()           ? QFileInfo(executable).fileName()
            : comm.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                                               : QString();
    }
    if (app.localizedName.isEmpty()) {
        app.localizedName = app.bundleIdentifier;
    }
    return app;
}

qint64 X11Workspace::ownProcessIdentifier() const
{
    return QCoreApplication::applicationPid();
}

bool X11Workspace::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

void X11Workspace::onPrepareForSleep(bool sleeping)
{
    if (sleeping) {
        Q_EMIT willSleep();
    } else {
        Q_EMIT didWake();
    }
}

} // namespace kavel
