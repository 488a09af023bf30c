// A new user's first start of the real kavel executable against the development backend: the
// onboarding, the development sign-in, the languages, Finish, the hotkeys; then a restart.

#include "AtspiDriver.h"
#include "DevServerHarness.h"
#include "TargetApp.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace kavel::testing;

namespace {

// Limit in milliseconds (20 seconds) for each wait on the real process and desktop.
constexpr int kTimeoutMs = 20000;

// One run of kavel with its standard error collected.
class KavelRun
{
public:
    // Starts kavel at once; standard error is appended to m_log whenever readyReadStandardError
    // fires, which only happens while the event loop runs, as it does inside QTRY waits.
    KavelRun(const QProcessEnvironment &environment, const QString &workingDirectory)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(workingDirectory);
        // Keeps the channels separate so only standard error is collected.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                         [this] { m_log += m_process.readAllStandardError(); });
        m_process.start(QStringLiteral(KAVEL_EXECUTABLE), {});
    }
    // Asks kavel to terminate, then kills it when it has not finished after 5 seconds, waiting up
    // to 5 seconds more.
    ~KavelRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }
    qint64 pid() const { return m_process.processId(); }
    QString log() const { return QString::fromUtf8(m_log); }
    // Searches the whole collected log on every call.
    bool logged(const QString &text) const { return log().contains(text); }

private:
    QProcess m_process;
    QByteArray m_log;
};

// Finds a visible window whose title equals title (the pattern is anchored as ^title$) and
// activates it, with --sync waiting for the activation; true when xdotool reports success.
bool activate(const QString &title)
{
    return TargetApp::xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                QStringLiteral("^%1$").arg(title), QStringLiteral("windowactivate"),
                                QStringLiteral("--sync") });
}

} // namespace

class tst_onboarding_e2e : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without an X display and a session bus there is nothing to drive, so the test is skipped.
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            QSKIP("needs the headless desktop session (scripts/with-desktop-session)");
        }
    }

    void newUserSignsInChoosesLanguagesAndFinishes()
    {
        // One server for both runs, so the restart talks to the same backend.
        DevServerHarness server;
        // Both runs share this home and config directory, so the restart reads the preferences the
        // first run wrote.
        QTemporaryDir home;
        const QString root = server.url(QString()).toString();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("KAVEL_API_BASE_URL"), root + QStringLiteral("/api"));
        // Kavel wants the hosted service over https; the development sign-in never reaches it.
        environment.insert(QStringLiteral("SUPABASE_URL"), QStringLiteral("https://127.0.0.1:9/hosted"));
        environment.insert(QStringLiteral("SUPABASE_ANON_KEY"), QStringLiteral("development-anon-key"));
        environment.insert(QStringLiteral("GOOGLE_CLIENT_ID"),
                           QStringLiteral("000000000000-development.apps.googleusercontent.com"));
        environment.insert(QStringLiteral("GOOGLE_REVERSED_CLIENT_ID"),
                           QStringLiteral("com.googleusercontent.apps.000000000000-development"));
        // Makes kavel publish its widgets on the accessibility bus, which AtspiDriver reads.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        // Lets kavel choose its default platform instead of one inherited from the test's
        // environment.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const QString welcome = QStringLiteral("Welcome to Kavel");

        {
            // The scope ends this run, whose destructor terminates kavel, before the restart
            // below.
            KavelRun kavel(environment, home.path());
            // Prints kavel's standard error when the test has failed by the time the scope ends.
            const auto showLogOnFailure = qScopeGuard([&kavel] {
                if (QTest::currentTestFailed()) {
                    qWarning().noquote() << kavel.log();
                }
            });
            QTRY_VERIFY_WITH_TIMEOUT(TargetApp::windowShown(welcome), kTimeoutMs);
            AtspiDriver driver(kavel.pid());
            // Retried because the button may not be on the accessibility bus yet.
            QTRY_VERIFY_WITH_TIMEOUT(driver.press(QStringLiteral("Get Started")), kTimeoutMs);
            QTRY_VERIFY_WITH_TIMEOUT(driver.shows(QStringLiteral("Sign in with your Tornic account")), kTimeoutMs);
            // The Next button must not be pressable before the user has signed in.
            QVERIFY(!driver.press(QStringLiteral("Next")));

            QVERIFY(driver.press(QStringLiteral("Sign In for Local Development")));
            // The signed-in account moves the flow on to the languages by itself.
            QTRY_VERIFY_WITH_TIMEOUT(driver.shows(QStringLiteral("Language Setup")), kTimeoutMs);
            QTRY_VERIFY_WITH_TIMEOUT(
                kavel.logged(QStringLiteral("[AuthService] Signed in with the development account")), kTimeoutMs);

            // Brings the welcome window forward so the keys xdotool sends land in it.
            QVERIFY(activate(welcome));
            // Open each picker (native, then target) and choose from its list with the keyboard.
            QVERIFY2(driver.openComboBox(0), qPrintable(driver.describe()));
            // Gives the list time to open before keys are sent.
            QTest::qWait(500);
            // End then Return picks the last entry of the first list and Home then Return the
            // first entry of the second; the checks below expect ZH and EN.
            QVERIFY(TargetApp::xdotool({ QStringLiteral("key"), QStringLiteral("End"), QStringLiteral("Return") }));
            QTest::qWait(500);
            QVERIFY(driver.openComboBox(1));
            QTest::qWait(500);
            QVERIFY(TargetApp::xdotool({ QStringLiteral("key"), QStringLiteral("Home"), QStringLiteral("Return") }));
            const QString preferences = home.filePath(QStringLiteral("config/kavel/kavel.conf"));
            // Retried because kavel writes the file after the choice; each try opens a new
            // QSettings and so reads the file afresh.
            QTRY_COMPARE_WITH_TIMEOUT(
                QSettings(preferences, QSettings::IniFormat).value(QStringLiteral("kavel_target_language")).toString(),
                QStringLiteral("EN"), kTimeoutMs);
            QCOMPARE(QSettings(preferences, QSettings::IniFormat).value(QStringLiteral("kavel_native_language")),
                     QStringLiteral("ZH"));

            QVERIFY(driver.press(QStringLiteral("Next")));
            QTRY_VERIFY_WITH_TIMEOUT(driver.shows(QStringLiteral("Global Shortcut")), kTimeoutMs);
            QVERIFY(driver.press(QStringLiteral("Next")));
            // Until the onboarding is finished, no global hotkey runs.
            QVERIFY(!kavel.logged(QStringLiteral("[HotkeyManager] Started")));
            QTRY_VERIFY_WITH_TIMEOUT(driver.press(QStringLiteral("Finish")), kTimeoutMs);
            // The welcome window closing marks the end of the onboarding.
            QTRY_VERIFY_WITH_TIMEOUT(!TargetApp::windowShown(welcome), kTimeoutMs);
            QTRY_VERIFY_WITH_TIMEOUT(kavel.logged(QStringLiteral("[HotkeyManager] Started")), kTimeoutMs);

            // The verify hotkey (Ctrl + D) reaches the running hotkey manager.
            QVERIFY(TargetApp::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+d") }));
            QTRY_VERIFY_WITH_TIMEOUT(kavel.logged(QStringLiteral("hotkey TRIGGERED")), kTimeoutMs);
            // The preferences file must record both the finished onboarding and the enabled
            // hotkey.
            const QSettings stored(preferences, QSettings::IniFormat);
            QCOMPARE(stored.value(QStringLiteral("kavel_has_completed_onboarding")).toBool(), true);
            QCOMPARE(stored.value(QStringLiteral("kavel_hotkey_enabled")).toBool(), true);
        }

        // A restart goes straight to the tray, signed in: no onboarding, no sign-in window.
        KavelRun restarted(environment, home.path());
        const auto showLogOnFailure = qScopeGuard([&restarted] {
            if (QTest::currentTestFailed()) {
                qWarning().noquote() << restarted.log();
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(restarted.logged(QStringLiteral("[HotkeyManager] Started")), kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(restarted.logged(QStringLiteral("onboardingDone=1")), kTimeoutMs);
        // Gives any window that would open late three seconds before the absence checks below.
        QTest::qWait(3000);
        QVERIFY(!TargetApp::windowShown(welcome));
        QVERIFY(!TargetApp::windowShown(QStringLiteral("Kavel Account")));
        // Prints the whole log with the failure.
        QVERIFY2(!restarted.logged(QStringLiteral("Session restore ended without a user")),
                 qPrintable(restarted.log()));
    }
};

QTEST_GUILESS_MAIN(tst_onboarding_e2e)
#include "tst_onboarding_e2e.moc"
