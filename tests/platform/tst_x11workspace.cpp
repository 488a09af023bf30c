/*
 * Tests X11Workspace against the live X session and a private D-Bus daemon that stands in for the
 * system bus. initTestCase starts the daemon, points DBUS_SYSTEM_BUS_ADDRESS at it and only then
 * builds the one workspace that every slot shares. The workspace's single startup log line shows
 * which availability case it chose. The frontmost and URL slots skip without a desktop session,
 * and the sleep slot skips when no bus address was read. cleanupTestCase destroys the workspace
 * before it kills the daemon.
 */
#include "TargetApp.h"

#include "RecordingLogSink.h"
#include "core/app/Logger.h"
#include "platform/linux/X11Workspace.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace kavel;
using namespace kavel::testing;

class TestX11Workspace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void frontmostIsTheActiveWindowsProcess();
    void runningApplicationNamesTheProcess();
    void runningApplicationFromItsDesktopEntry();
    void sleepAndWakeFollowPrepareForSleep();
    void opensUrlsWithTheDesktopsBrowser();

private:
    // Receives everything m_logger writes, so initTestCase can compare the workspace's startup
    // message line for line.
    RecordingLogSink m_log;
    Logger m_logger { m_log, nullptr };
    // The dbus-daemon child; with --print-address=1 its first line of standard output is the bus
    // address.
    QProcess m_systemBus;
    // Stays empty when the daemon fails to start or prints nothing, and
    // sleepAndWakeFollowPrepareForSleep then skips.
    QString m_systemBusAddress;
    // Held by pointer so it can be built after the bus variable is set and torn down before the
    // daemon is killed.
    std::unique_ptr<X11Workspace> m_workspace;
};

void TestX11Workspace::initTestCase()
{
    // A private bus stands in for the system bus, so the logind signal can be sent on it.
    m_systemBus.start(QStringLiteral("dbus-daemon"),
                      { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
    // Both waits are needed: the address is readable only once the daemon has written its first
    // line.
    if (m_systemBus.waitForStarted() && m_systemBus.waitForReadyRead()) {
        m_systemBusAddress = QString::fromUtf8(m_systemBus.readLine()).trimmed();
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_systemBusAddress.toUtf8());
    }
    m_workspace = std::make_unique<X11Workspace>(m_logger);
    if (hasDesktopSession()) {
        // With a display, exactly one line is logged, and it names both sources.
        QCOMPARE(m_log.lines(),
                 QStringList { QStringLiteral("[X11Workspace] Available: frontmost application from the X "
                                              "display; sleep and wake from logind") });
    } else {
        QCOMPARE(m_log.lines(),
                 QStringList { QStringLiteral("[X11Workspace] Unavailable: no X display, the frontmost "
                                              "application is unknown; sleep and wake from logind") });
        // Without a display, no frontmost process can be reported at all.
        QCOMPARE(m_workspace->frontmostApplicationPid(), std::nullopt);
    }
}

void TestX11Workspace::cleanupTestCase()
{
    // The workspace goes first, while the bus it is connected to still runs.
    m_workspace.reset();
    m_systemBus.kill();
    m_systemBus.waitForFinished();
}

void TestX11Workspace::frontmostIsTheActiveWindowsProcess()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    TargetApp target;
    QVERIFY(target.start());
    // Polled because the target window becomes active some time after the process starts.
    QTRY_COMPARE(m_workspace->frontmostApplicationPid(), std::optional<qint64>(target.pid()));
    // Without the window manager's word, the window holding the input focus tells.
    QProcess::execute(QStringLiteral("xprop"),
                      { QStringLiteral("-root"), QStringLiteral("-remove"), QStringLiteral("_NET_ACTIVE_WINDOW") });
    // No polling here: xprop has already removed the property by the time QProcess::execute
    // returns.
    QCOMPARE(m_workspace->frontmostApplicationPid(), std::optional<qint64>(target.pid()));

    QWidget own;
    own.show();
    QVERIFY(QTest::qWaitForWindowExposed(&own));
    // --sync makes xdotool wait until the activation has happened, but the workspace may still see
    // it later, hence the poll below.
    QVERIFY(TargetApp::xdotool(
        { QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(own.winId()) }));
    QTRY_COMPARE(m_workspace->frontmostApplicationPid(), std::optional<qint64>(m_workspace->ownProcessIdentifier()));
    QCOMPARE(m_workspace->ownProcessIdentifier(), QCoreApplication::applicationPid());
}

void TestX11Workspace::runningApplicationNamesTheProcess()
{
    QProcess process;
    process.start(QStringLiteral("sleep"), { QStringLiteral("30") });
    QVERIFY(process.waitForStarted());
    // A bare process has no desktop entry, so both the identifier and the display name are
    // expected to fall back to the program name "sleep".
    const auto app = m_workspace->runningApplication(process.processId());
    QVERIFY(app);
    QCOMPARE(app->processIdentifier, process.processId());
    QCOMPARE(app->bundleIdentifier, QStringLiteral("sleep"));
    QCOMPARE(app->localizedName, QStringLiteral("sleep"));
    process.kill();
    QVERIFY(process.waitForFinished());
    // Once the process has finished, the query gives no application.
    QCOMPARE(m_workspace->runningApplication(process.processId()), std::nullopt);
}

void TestX11Workspace::runningApplicationFromItsDesktopEntry()
{
    QTemporaryDir dir;
    const QString entry = dir.filePath(QStringLiteral("org.example.Writer.desktop"));
    QFile file(entry);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The action group has its own Name, but the expected name is "Example Writer", so only Name
    // under [Desktop Entry] may count.
    file.write("[Desktop Entry]\nType=Application\nName=Example Writer\nExec=sleep\n\n[Desktop Action x]\nName=No\n");
    file.close();

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The workspace is expected to find the entry through this variable and to take the identifier
    // from the file name without ".desktop", here "org.example.Writer".
    environment.insert(QStringLiteral("GIO_LAUNCHED_DESKTOP_FILE"), entry);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("sleep"), { QStringLiteral("30") });
    QVERIFY(process.waitForStarted());
    // The kernel shows a new program's environment only once its exec has finished, a moment
    // after the program counts as started.
    const auto identifier = [&] {
        // value_or turns a not-yet-visible process into an empty identifier, so the poll retries
        // instead of failing at the first look.
        return m_workspace->runningApplication(process.processId()).value_or(RunningApplication {}).bundleIdentifier;
    };
    QTRY_COMPARE(identifier(), QStringLiteral("org.example.Writer"));
    // Read once more and kill before any check, so the sleep child is stopped even when a check
    // below returns early.
    const auto app = m_workspace->runningApplication(process.processId());
    process.kill();
    process.waitForFinished();
    QVERIFY(app);
    QCOMPARE(app->localizedName, QStringLiteral("Example Writer"));
}

void TestX11Workspace::sleepAndWakeFollowPrepareForSleep()
{
    if (m_systemBusAddress.isEmpty()) {
        QSKIP("needs dbus-daemon for a private system bus");
    }
    // A second connection to the private bus, under its own connection name, plays the service
    // that owns the login manager name.
    QDBusConnection logind = QDBusConnection::connectToBus(m_systemBusAddress, QStringLiteral("logind"));
    QVERIFY(logind.isConnected());
    // The workspace only takes the signal from the name's owner, so the signal must not go out before
    // the workspace's connection has seen the name change hands.
    QDBusServiceWatcher ownerSeen(QStringLiteral("org.freedesktop.login1"), QDBusConnection::systemBus(),
                                  QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registered(&ownerSeen, &QDBusServiceWatcher::serviceRegistered);
    QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    QTRY_COMPARE(registered.size(), 1);
    // The owner must be this connection's unique name, because that is the sender the later
    // signals carry.
    QCOMPARE(QDBusConnection::systemBus().interface()->serviceOwner(QStringLiteral("org.freedesktop.login1")).value(),
             logind.baseService());
    QSignalSpy sleeps(m_workspace.get(), &Workspace::willSleep);
    QSignalSpy wakes(m_workspace.get(), &Workspace::didWake);

    // PrepareForSleep(true) should raise willSleep, and PrepareForSleep(false) should raise
    // didWake.
    for (bool sleeping : { true, false }) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        QVERIFY(logind.send(signal));
        // Polled because delivery goes through the daemon and arrives on a later event loop turn.
        QTRY_COMPARE(sleeping ? sleeps.size() : wakes.size(), 1);
    }
    // Each signal fired exactly once, so neither message raised the other signal or a duplicate.
    QCOMPARE(sleeps.size(), 1);
    QCOMPARE(wakes.size(), 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
}

void TestX11Workspace::opensUrlsWithTheDesktopsBrowser()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        QSKIP("xdg-open would send the URL to the user's real browser");
    }
    // Without xdg-open, Qt hands web URLs to $BROWSER: here a script that notes what it was given.
    QTemporaryDir dir;
    const QString browser = dir.filePath(QStringLiteral("browser"));
    const QString opened = dir.filePath(QStringLiteral("opened"));
    QFile script(browser);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script writes to a .part file and then renames it, so the file at `opened` appears only
    // once complete and the poll never reads half a line.
    script.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1.part' && mv '%1.part' '%1'\n").arg(opened).toUtf8());
    script.close();
    // The owner execute bit is what lets the script run as the browser.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("BROWSER", browser.toUtf8());

    // The query holds '&' and a percent-encoded space; comparing as QUrl after the round trip
    // checks they reach the browser intact.
    const QUrl url(QStringLiteral("https://accounts.test/auth?state=abc&scope=openid%20email"));
    QVERIFY(m_workspace->openUrl(url));
    // The browser runs apart from this process, so its output file is polled for.
    QTRY_VERIFY(QFile::exists(opened));
    QFile result(opened);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(QUrl(QString::fromUtf8(result.readAll()).trimmed()), url);
}

KAVEL_PLATFORM_TEST_MAIN(TestX11Workspace)
#include "tst_x11workspace.moc"
