/*
 * Starts a private dbus-daemon and connects to it under a fixed connection name. It registers a
 * virtual object under the secrets path that accepts every message and never replies. The bus
 * address is kept only when both the object and the well-known service name were registered. The
 * destructor drops that connection before it kills the daemon.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTemporaryDir>

#include "PrivateBusEnvironment.h"

namespace kavel::testing {

// A private session bus whose Secret Service takes every call and never answers, like a keyring
// stuck on an unlock prompt that nobody sees.
class SilentSecretService
{
public:
    SilentSecretService()
    {
        // The temporary runtime folder keeps sockets of services the daemon activates away from
        // the desktop session.
        m_bus.setProcessEnvironment(privateBusEnvironment(m_runtime.path()));
        m_bus.start(QStringLiteral("dbus-daemon"),
                    { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
        // If the daemon does not start or prints nothing, the address stays empty and callers see
        // that through busAddress.
        if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead()) {
            return;
        }
        // With --print-address=1 the daemon writes its address as the first line of its standard
        // output.
        const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();
        QDBusConnection service = QDBusConnection::connectToBus(address, connectionName);
        if (service.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &m_silent,
                                          QDBusConnection::SubPath)
            && service.registerService(QStringLiteral("org.freedesktop.secrets"))) {
            m_address = address;
        }
    }
    ~SilentSecretService()
    {
        QDBusConnection::disconnectFromBus(connectionName);
        m_bus.kill();
        m_bus.waitForFinished();
    }

    // Empty when dbus-daemon could not be started.
    const QString &busAddress() const { return m_address; }

private:
    QTemporaryDir m_runtime;
    class Silent : public QDBusVirtualObject
    {
    public:
        QString introspect(const QString &) const override { return {}; }
        // Returning true marks the message as handled, so no error reply is sent and the caller
        // keeps waiting.
        bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }
    };

    // Static, so the destructor disconnects the same named connection that the constructor opened.
    static inline const QString connectionName = QStringLiteral("silent-secret-service");
    QProcess m_bus;
    Silent m_silent;
    QString m_address;
};

} // namespace kavel::testing
