/*
 * Tests the app delegate's launch sequence, both through the pure decideLaunchActions table and by
 * running applicationDidFinishLaunching against fakes. Every recording fake writes into one
 * Timeline stamped with the fake clock's monotonic milliseconds, so tests compare ordered, timed
 * event lists. The clock moves only on advance. With the coordinator's 300ms restore and a 500ms
 * action delay, the sign-in window appears at 800. Further tests cover settings read once at
 * launch, a sign-in that lands during a delay, the --test-hotkey flag, termination cutting the
 * sequence short, and URL forwarding.
 */
#include "FakeAccessibilityApi.h"
#include "FakeAppShell.h"
#include "FakePreferenceStore.h"
#include "FakeScheduler.h"
#include "RecordingLogSink.h"

#include "core/account/MacAuthSessionCoordinating.h"
#include "core/app/AppDelegate.h"
#include "core/app/LaunchDecision.h"
#include "core/app/Logger.h"
#include "core/app/NotificationCenter.h"
#include "core/app/NotificationNames.h"
#include "core/settings/KavelSettings.h"
#include "core/settings/SettingsKeys.h"

#include <QTest>

using namespace kavel;
using namespace kavel::testing;
using namespace std::chrono_literals;

// Registration lets these types sit in QTest data columns and be compared by QTEST.
Q_DECLARE_METATYPE(kavel::LaunchFacts)
Q_DECLARE_METATYPE(kavel::LaunchAction)

namespace {

// Everything the delegate does, stamped with the fake clock's time in milliseconds.
struct Timeline
{
    // Must be set before any event is added, since add reads the time from it. The Fixture sets it
    // in its constructor body.
    FakeScheduler *clock = nullptr;
    QStringList events;

    void add(const QString &event)
    {
        // Events read "<ms> <text>", for example "300 hotkeys started".
        events.append(QStringLiteral("%1 %2").arg(clock->monotonicNow().count()).arg(event));
    }
};

class RecordingWindow : public WindowPresenting
{
public:
    RecordingWindow(Timeline &timeline, QString name)
        : m_timeline(timeline)
        , m_name(std::move(name))
    { }
    // Records only the window's name, so a test can tell which window was shown and when.
    void show() override { m_timeline.add(m_name); }

private:
    Timeline &m_timeline;
    QString m_name;
};

class RecordingHotkeyWatcher : public HotkeyWatching
{
public:
    explicit RecordingHotkeyWatcher(Timeline &timeline)
        : m_timeline(timeline)
    { }
    void start() override
    {
        // The running flag is kept so that the delegate's isRunning check after start can read 1,
        // as the expected process log in launch shows.
        m_running = true;
        m_timeline.add(QStringLiteral("hotkeys started"));
    }
    void stop() override
    {
        m_running = false;
        m_timeline.add(QStringLiteral("hotkeys stopped"));
    }
    bool isRunning() const override { return m_running; }

private:
    Timeline &m_timeline;
    bool m_running = false;
};

class RecordingClipboardWatcher : public ClipboardWatching
{
public:
    explicit RecordingClipboardWatcher(Timeline &timeline)
        : m_timeline(timeline)
    { }
    void startMonitoring() override { m_timeline.add(QStringLiteral("clipboard started")); }
    void stopMonitoring() override { m_timeline.add(QStringLiteral("clipboard stopped")); }

private:
    Timeline &m_timeline;
};

class RecordingURLHandler : public SignInURLHandling
{
public:
    // Records every URL and reports each as not handled. The test checks that all of them arrive,
    // in order.
    bool handle(const QUrl &url) override
    {
        urls.append(url);
        return false;
    }
    QList<QUrl> urls;
};

// A session restore that takes restoreTime on the fake clock and shows the sign-in window
// only when nobody is signed in once asked.
class FakeSessionCoordinator : public MacAuthSessionCoordinating
{
public:
    FakeSessionCoordinator(Timeline &timeline, FakeScheduler &clock)
        : m_timeline(timeline)
        , m_clock(clock)
    { }

    // Tests set this before launch or part-way through. showAuthenticationWindowIfNeeded reads it
    // at call time.
    bool authenticated = false;
    // Gives the "300 restore finished" stamp. Every later launch step is timed from it.
    std::chrono::milliseconds restoreTime { 300 };

    bool isAuthenticated() const override { return authenticated; }
    bool isRestoringSession() const override { return m_restoring; }
    // isRestoringSession reads true between the two events, while the sleep on the fake clock is
    // pending.
    QCoro::Task<> restoreSession() override
    {
        m_restoring = true;
        m_timeline.add(QStringLiteral("restore started"));
        co_await m_clock.sleep(restoreTime);
        m_restoring = false;
        m_timeline.add(QStringLiteral("restore finished"));
    }
    QCoro::Task<> logout() override
    {
        authenticated = false;
        co_return;
    }
    // Logs which branch it took, so a test can see whether the delegate asked for the window even
    // when none was needed.
    void showAuthenticationWindowIfNeeded() override
    {
        m_timeline.add(authenticated ? QStringLiteral("sign-in window not needed") : QStringLiteral("sign-in window"));
    }
    // These members are not exercised here and answer with fixed empty or false values.
    QCoro::Task<> signOutAndShowAuthentication() override { co_return; }
    std::optional<User> currentUser() const override { return std::nullopt; }
    std::optional<QString> authToken() override { return std::nullopt; }
    QCoro::Task<bool> recoverFromAuthenticationFailure(AuthenticationFailure) override { co_return false; }

private:
    Timeline &m_timeline;
    FakeScheduler &m_clock;
    bool m_restoring = false;
};

// Members are built in declaration order, not initializer-list order. The delegate is declared
// last, so every reference it is given already exists.
struct Fixture
{
    // By default the arguments are just the program name, so no launch flags are set.
    explicit Fixture(QStringList arguments = { QStringLiteral("kavel") })
        : settings(preferences, [] { return Language(Language::english); })
        , logger(processLog, &systemLog)
        , coordinator(timeline, clock)
        , onboarding(timeline, QStringLiteral("onboarding window"))
        , permission(timeline, QStringLiteral("accessibility window"))
        , hotkeys(timeline)
        , clipboard(timeline)
        , delegate(AppDelegateDependencies {
              .appShell = shell,
              .accessibility = accessibility,
              .settings = settings,
              .scheduler = clock,
              .notifications = notifications,
              .logger = logger,
              .arguments = std::move(arguments),
              .authSessionCoordinator = coordinator,
              .onboardingWindow = onboarding,
              .accessibilityPermissionWindow = permission,
              .hotkeyManager = hotkeys,
              .clipboardMonitor = clipboard,
              .googleSignIn = urlHandler,
              .createTextCaptureService = [this] { timeline.add(QStringLiteral("capture service created")); },
              .createPanelManager = [this] { timeline.add(QStringLiteral("panel manager created")); },
          })
    {
        timeline.clock = &clock;
        // Records each hotkeyTriggered notification with its userInfo size, which the
        // --test-hotkey test expects to be 0.
        notifications.addObserver(NotificationNames::hotkeyTriggered, &notifications, [this](const Notification &n) {
            timeline.add(QStringLiteral("verify hotkey posted, userInfo=%1").arg(n.userInfo.size()));
        });
    }

    FakeScheduler clock;
    Timeline timeline;
    FakePreferenceStore preferences;
    KavelSettings settings;
    RecordingLogSink processLog;
    RecordingLogSink systemLog;
    Logger logger;
    NotificationCenter notifications;
    FakeAppShell shell;
    FakeAccessibilityApi accessibility;
    FakeSessionCoordinator coordinator;
    RecordingWindow onboarding;
    RecordingWindow permission;
    RecordingHotkeyWatcher hotkeys;
    RecordingClipboardWatcher clipboard;
    RecordingURLHandler urlHandler;
    AppDelegate delegate;
};

} // namespace

class TestAppDelegate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decision_data()
    {
        QTest::addColumn<LaunchFacts>("facts");
        QTest::addColumn<QList<LaunchAction>>("expected");
        using K = LaunchAction::Kind;
        const LaunchAction onboarding { K::showOnboarding, 500ms };
        const LaunchAction signIn { K::showAuthenticationWindowIfNeeded, 500ms };
        const LaunchAction permission { K::showAccessibilityPermission, 1000ms };
        const LaunchAction hotkeys { K::startHotkeyManager, 0ms };

        // On a first run, onboarding is the only action, whatever the other facts say.
        QTest::newRow("first run") << LaunchFacts { false, false, true, false, false }
                                   << QList<LaunchAction> { onboarding };
        QTest::newRow("first run, signed in, trusted")
            << LaunchFacts { false, true, true, true, true } << QList<LaunchAction> { onboarding };
        QTest::newRow("signed out, untrusted, never prompted")
            << LaunchFacts { true, false, true, false, false } << QList<LaunchAction> { signIn, permission, hotkeys };
        QTest::newRow("signed out, prompted already")
            << LaunchFacts { true, false, true, false, true } << QList<LaunchAction> { signIn, hotkeys };
        QTest::newRow("all set") << LaunchFacts { true, true, true, true, false } << QList<LaunchAction> { hotkeys };
        // With every fact satisfied and hotkeys off, there is nothing left to do.
        QTest::newRow("all set, hotkeys off")
            << LaunchFacts { true, true, false, true, false } << QList<LaunchAction> {};
        QTest::newRow("signed in, untrusted, hotkeys off")
            << LaunchFacts { true, false, false, true, false } << QList<LaunchAction> { permission };
    }
    void decision()
    {
        QFETCH(LaunchFacts, facts);
        QTEST(decideLaunchActions(facts), "expected");
    }

    void launch_data()
    {
        QTest::addColumn<bool>("onboardingDone");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<QStringList>("events");

        // Both factories run at time 0, before any watcher or restore.
        const QStringList common { QStringLiteral("0 capture service created"),
                                   QStringLiteral("0 panel manager created") };
        // With onboarding not done, hotkeys never start, and the onboarding window comes 500ms
        // after the restore finishes: 300 + 500 = 800.
        QTest::newRow("first run") << false << false << QVariantMap {} << false
                                   << common
                + QStringList { QStringLiteral("0 clipboard started"), QStringLiteral("0 restore started"),
                                QStringLiteral("300 restore finished"), QStringLiteral("800 onboarding window") };
        // Hotkeys start right when the restore ends. The sign-in window follows at 300 + 500 = 800
        // and the accessibility prompt at 300 + 1000 = 1300.
        QTest::newRow("signed out, never prompted") << true << false << QVariantMap {} << false
                                                    << common
                + QStringList { QStringLiteral("0 clipboard started"),  QStringLiteral("0 restore started"),
                                QStringLiteral("300 restore finished"), QStringLiteral("300 hotkeys started"),
                                QStringLiteral("800 sign-in window"),   QStringLiteral("1300 accessibility window") };
        // Turning clipboard monitoring off removes "clipboard started". A signed-in user who was
        // already prompted gets no windows.
        QTest::newRow("prompted already, clipboard off")
            << true << false
            << QVariantMap { { SettingsKeys::hasPromptedAccessibility, true },
                             { SettingsKeys::clipboardMonitoringEnabled, false } }
            << true
            << common
                + QStringList { QStringLiteral("0 restore started"), QStringLiteral("300 restore finished"),
                                QStringLiteral("300 hotkeys started") };
        // A trusted, signed-in user with hotkeys off ends the sequence at the restore.
        QTest::newRow("hotkeys off") << true << true << QVariantMap { { SettingsKeys::hotkeyEnabled, false } } << true
                                     << common
                + QStringList { QStringLiteral("0 clipboard started"), QStringLiteral("0 restore started"),
                                QStringLiteral("300 restore finished") };
    }
    void launch()
    {
        QFETCH(bool, onboardingDone);
        QFETCH(bool, trusted);
        QFETCH(QVariantMap, stored);
        Fixture f;
        f.preferences.putRaw(SettingsKeys::hasCompletedOnboarding, onboardingDone);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            f.preferences.putRaw(it.key(), it.value());
        }
        f.accessibility.trusted = trusted;
        QFETCH(bool, authenticated);
        f.coordinator.authenticated = authenticated;

        f.delegate.applicationDidFinishLaunching();
        QCOMPARE(f.shell.activationPolicy(), AppShell::ActivationPolicy::accessory);
        // The delegate queries trust exactly once, without prompting.
        QCOMPARE(f.accessibility.trustQueries, QList<bool> { false }); // asked once, never prompting
        // Five seconds is well past the last expected event at 1300.
        f.clock.advance(5s);
        QTEST(f.timeline.events, "events");

        // hotkeyEnabled is reported as 1 unless the row stores it. Of the rows that store
        // settings, only "hotkeys off" stores that key.
        const QString launchLine = QStringLiteral("[AppDelegate] Launch: onboardingDone=%1 hasAX=%2 hotkeyEnabled=%3")
                                       .arg(int(onboardingDone))
                                       .arg(int(trusted))
                                       .arg(int(!stored.contains(SettingsKeys::hotkeyEnabled)));
        QCOMPARE(f.systemLog.lines(), QStringList { launchLine });
        // The launch summary goes to the system log at error level.
        QCOMPARE(f.systemLog.entries().constFirst().level, LogSink::Level::error);
        QStringList expectedLog { launchLine };
        // The HotkeyManager lines appear only when the timeline shows hotkeys starting.
        if (f.timeline.events.contains(QStringLiteral("300 hotkeys started"))) {
            expectedLog << QStringLiteral("[AppDelegate] Starting HotkeyManager...")
                        << QStringLiteral("[AppDelegate] HotkeyManager.isRunning=1");
        }
        QCOMPARE(f.processLog.lines(), expectedLog);
    }

    void launchFactsAreReadOnce()
    {
        Fixture f;
        f.preferences.putRaw(SettingsKeys::hasCompletedOnboarding, true);
        f.delegate.applicationDidFinishLaunching();
        // Changed while the restore runs: the launch still goes by what it read at first.
        f.preferences.putRaw(SettingsKeys::hotkeyEnabled, false);
        f.clock.advance(5s);
        // Hotkeys still start at 300, so the flag turned off at time 0 was not read again.
        QVERIFY(f.timeline.events.contains(QStringLiteral("300 hotkeys started")));
    }

    void signInDuringTheDelay()
    {
        Fixture f;
        f.preferences.putRaw(SettingsKeys::hasCompletedOnboarding, true);
        f.preferences.putRaw(SettingsKeys::hasPromptedAccessibility, true);
        f.delegate.applicationDidFinishLaunching();
        f.clock.advance(500ms);
        // At 500ms the restore has finished, but the sign-in step at 800 has not yet run.
        f.coordinator.authenticated = true;
        f.clock.advance(5s);
        // The coordinator is asked at 800 and sees the sign-in that happened during the delay.
        QVERIFY(f.timeline.events.contains(QStringLiteral("800 sign-in window not needed")));
        QVERIFY(!f.timeline.events.contains(QStringLiteral("800 sign-in window")));
    }

    void testHotkeyFiresOnceEvenOnFirstRun()
    {
        // --test-hotkey with no completed onboarding, which is a first run.
        Fixture f({ QStringLiteral("kavel"), QStringLiteral("--test-hotkey") });
        f.delegate.applicationDidFinishLaunching();
        f.clock.advance(10s);
        QCOMPARE(f.timeline.events.filter(QStringLiteral("hotkey posted")),
                 QStringList { QStringLiteral("2000 verify hotkey posted, userInfo=0") });
        const QStringList log = f.processLog.lines();
        const auto at
            = log.indexOf(QStringLiteral("[AppDelegate] --test-hotkey flag detected, will simulate trigger in 2s"));
        // The flag's log line comes right after the launch summary, which is at index 0.
        QCOMPARE(at, 1);
        QCOMPARE(log.mid(2),
                 (QStringList { QStringLiteral("[AppDelegate] Simulating hotkey trigger..."),
                                QStringLiteral("[AppDelegate] Hotkey notification posted") }));
    }

    void terminationBeforeTheSessionStep()
    {
        Fixture f({ QStringLiteral("kavel"), QStringLiteral("--test-hotkey") });
        f.preferences.putRaw(SettingsKeys::hasCompletedOnboarding, true);
        f.delegate.applicationDidFinishLaunching();
        f.delegate.applicationWillTerminate();
        f.clock.advance(10s);
        // No "restore started" appears, so the session step had not begun at time 0. After
        // termination, neither the restore nor the test trigger runs, and termination stops
        // hotkeys and then the clipboard.
        QCOMPARE(f.timeline.events,
                 (QStringList { QStringLiteral("0 capture service created"), QStringLiteral("0 panel manager created"),
                                QStringLiteral("0 clipboard started"), QStringLiteral("0 hotkeys stopped"),
                                QStringLiteral("0 clipboard stopped") }));
    }

    void terminationDuringTheRestore()
    {
        Fixture f;
        f.preferences.putRaw(SettingsKeys::hasCompletedOnboarding, true);
        f.delegate.applicationDidFinishLaunching();
        f.clock.advance(100ms);
        f.delegate.applicationWillTerminate();
        f.clock.advance(10s);
        // Termination at 100ms lets the restore already in flight finish at 300, but no step after
        // it runs.
        QCOMPARE(f.timeline.events.filter(QStringLiteral("window")), QStringList {});
        QCOMPARE(f.timeline.events.filter(QStringLiteral("hotkeys started")), QStringList {});
        QCOMPARE(f.timeline.events.constLast(), QStringLiteral("300 restore finished"));
    }

    void urlsGoToTheGoogleHandlerInOrder()
    {
        Fixture f;
        // One URL has the app's redirect scheme and one is a plain web link, and both go to the
        // handler.
        const QList<QUrl> urls { QUrl(QStringLiteral("app.kavel.kavel:/oauth2redirect?code=1")),
                                 QUrl(QStringLiteral("https://example.com/other")) };
        f.delegate.openURLs(urls);
        // Each URL is passed on in order, even though the handler reports every one as not
        // handled.
        QCOMPARE(f.urlHandler.urls, urls);
    }
};

// The runner needs no GUI application. The moc include is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
