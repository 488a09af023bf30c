/*
 * Builds every Linux adapter in a process with no display and no buses, then checks the log. Each
 * adapter must write exactly one line tagged with its own name, and nothing else may be logged. It
 * then calls one operation on several adapters and expects an unavailable or empty answer rather
 * than a failure. The case skips unless DISPLAY is empty and KAVEL_EXPECT_NO_SERVICES is set.
 */
#include "TargetApp.h"

#include "FakeHttpTransport.h"
#include "FakeScheduler.h"
#include "RecordingLogSink.h"
#include "core/app/Logger.h"
#include "platform/linux/AppleWebSignIn.h"
#include "platform/linux/AtspiAccessibilityApi.h"
#include "platform/linux/DBusSingleInstance.h"
#include "platform/linux/EnchantSpellChecker.h"
#include "platform/linux/GoogleBrowserSignIn.h"
#include "platform/linux/LibsecretKeychain.h"
#include "platform/linux/QtClipboard.h"
#include "platform/linux/X11KeyEventSource.h"
#include "platform/linux/X11Workspace.h"
#include "platform/linux/XdgAutostartLoginItems.h"

#include <QApplication>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace kavel;
using namespace kavel::testing;

// Every adapter built where there is no display, no session bus and no system bus: each says so
// in one line and answers "unavailable" instead of failing.
class TestAdaptersUnavailable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyAdapterStatesItsAvailabilityOnce();

private:
    RecordingLogSink m_log;
    // Declared after m_log, so the sink is built first, because members initialize in declaration
    // order.
    Logger m_logger { m_log, nullptr };
};

void TestAdaptersUnavailable::initTestCase()
{
    // Either a display being present or the variable being unset skips the whole class.
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsSet("KAVEL_EXPECT_NO_SERVICES")) {
        QSKIP("runs as its own test, without a display or buses");
    }
}

void TestAdaptersUnavailable::everyAdapterStatesItsAvailabilityOnce()
{
    AtspiAccessibilityApi accessibility(m_logger);
    X11KeyEventSource keys(m_logger);
    X11Workspace workspace(m_logger);
    QtClipboard clipboard(m_logger);
    LibsecretKeychain keychain(m_logger);
    EnchantSpellChecker spelling(m_logger);
    XdgAutostartLoginItems loginItems(m_logger, QStringLiteral("app.kavel.Kavel"),
                                      QStringLiteral("/opt/kavel/bin/kavel"));
    DBusSingleInstance instance(m_logger, QStringLiteral("app.kavel.Kavel"));
    FakeScheduler scheduler;
    FakeHttpTransport transport;
    GoogleBrowserSignIn google(m_logger, workspace, transport, scheduler, QStringLiteral("app.kavel.Kavel"));
    AppleWebSignIn apple(m_logger, workspace, scheduler, QStringLiteral("app.kavel.Kavel"), std::nullopt);
    // With no session bus, claim still reports that this process is the instance.
    QVERIFY(instance.claim());

    const QStringList components { QStringLiteral("AtspiAccessibilityApi"),  QStringLiteral("X11KeyEventSource"),
                                   QStringLiteral("X11Workspace"),           QStringLiteral("QtClipboard"),
                                   QStringLiteral("LibsecretKeychain"),      QStringLiteral("EnchantSpellChecker"),
                                   QStringLiteral("XdgAutostartLoginItems"), QStringLiteral("DBusSingleInstance"),
                                   QStringLiteral("GoogleBrowserSignIn"),    QStringLiteral("AppleWebSignIn") };
    for (const QString &component : components) {
        // Counts the lines that contain the bracketed name; each adapter must match exactly one.
        QCOMPARE(m_log.lines().filter(QLatin1Char('[') + component + QLatin1Char(']')).size(), 1);
    }
    // With each tag matched once, an equal total means no adapter logged a second line and no
    // untagged line appeared.
    QCOMPARE(m_log.lines().size(), components.size());
    QVERIFY(m_log.lines().contains(QStringLiteral("[AtspiAccessibilityApi] Unavailable: no accessibility bus")));
    QVERIFY(m_log.lines().contains(QStringLiteral("[LibsecretKeychain] Unavailable: no Secret Service")));

    QVERIFY(!accessibility.isProcessTrusted(true));
    QCOMPARE(
        accessibility.copyAttribute(accessibility.systemWideElement(), QStringLiteral("AXFocusedApplication")).status,
        AXError::apiDisabled);
    // Adding a global key monitor fails when there is no X display.
    QVERIFY(!keys.addGlobalMonitor([](const KeyEvent &) {}));
    // No frontmost application can be found, yet the process's own entry below is still returned.
    QCOMPARE(workspace.frontmostApplicationPid(), std::nullopt);
    QVERIFY(workspace.runningApplication(workspace.ownProcessIdentifier()));
    // waitFor runs the coroutine to completion here, and the keychain answers notAvailable instead
    // of hanging.
    QCOMPARE(QCoro::waitFor(keychain.copyMatching({ { QStringLiteral("service"), QStringLiteral("s") },
                                                    { QStringLiteral("account"), QStringLiteral("a") } }))
                 .status,
             KeychainStatus::notAvailable);
    QCOMPARE(spelling.checkSpelling(QStringLiteral("speling"), 0, QStringLiteral("en"), false, 0).location, 0);
}

// DISPLAY is empty here, so the test main picks offscreen rendering and QApplication can start.
KAVEL_PLATFORM_TEST_MAIN(TestAdaptersUnavailable)
#include "tst_adaptersunavailable.moc"
