/*
 * Checks that the desktop session the platform tests run in gives them what they rely on: a system
 * tray and a window manager that lists _NET_ACTIVE_WINDOW on the root window. It also checks for
 * an enabled accessibility bus, a secrets service on the session bus, and a data folder of its
 * own. The test is skipped when no desktop session is present.
 */
#include "TargetApp.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>

using namespace kavel::testing;

// What scripts/with-desktop-session promises the other tests.
class TestDesktopSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void providesTheDesktopServices();
};

void TestDesktopSession::providesTheDesktopServices()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());

    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED") });
    // Fails if xprop cannot be run or does not finish in time.
    QVERIFY(xprop.waitForFinished());
    QVERIFY(xprop.readAllStandardOutput().contains("_NET_ACTIVE_WINDOW"));

    // Reads IsEnabled of org.a11y.Status through the Properties interface. The reply wraps the
    // value in a QDBusVariant, which is unpacked to a bool.
    QDBusMessage get
        = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                         QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage enabled = QDBusConnection::sessionBus().call(get);
    QCOMPARE(enabled.type(), QDBusMessage::ReplyMessage);
    QVERIFY(enabled.arguments().constFirst().value<QDBusVariant>().variant().toBool());

    QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")));
    // The keyring lives in the session's own data folder, never the user's.
    QVERIFY(qEnvironmentVariable("XDG_DATA_HOME").contains(QStringLiteral("kavel-session")));
}

KAVEL_PLATFORM_TEST_MAIN(TestDesktopSession)
#include "tst_desktopsession.moc"
