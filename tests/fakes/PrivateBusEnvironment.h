#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace kavel::testing {

// The environment for a private dbus-daemon. Services it activates (the accessibility bus launcher
// among them) put their sockets under XDG_RUNTIME_DIR and remove them when they exit; with the
// desktop session's own folder and display they would take the session's accessibility bus with them.
inline QProcessEnvironment privateBusEnvironment(const QString &runtimeDirectory)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirectory);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

} // namespace kavel::testing
