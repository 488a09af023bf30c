// Google sign-in through the real kavel executable with the development configuration: the account
// window's button opens the browser, the development identity provider sends it on to Google's
// reversed-client-id callback, the desktop starts kavel with that URL, the new process hands it to
// the running one, and the running one ends signed in.

#include "AtspiDriver.h"
#include "DevServerHarness.h"
#include "FakeHostInfo.h"
#include "FakePreferenceStore.h"
#include "TargetApp.h"

#include "core/account/AuthService.h"
#include "core/account/AuthStateManager.h"
#include "core/account/SharedAuthKeychain.h"
#include "core/account/SupabaseAuthClient.h"
#include "core/app/Logger.h"
#include "core/app/QtScheduler.h"
#include "core/app/StderrLogSink.h"
#include "core/app/SystemRandom.h"
#include "core/backend/QtHttpTransport.h"
#include "core/settings/QSettingsPreferenceStore.h"
#include "core/settings/SettingsKeys.h"
#include "devserver/DevCertificate.h"
#include "platform/linux/LibsecretKeychain.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace kavel;
using namespace kavel::testing;

namespace {

// Bound in milliseconds for every QTRY wait, for the third start to finish and for the first kavel
// to exit after terminate().
constexpr int kTimeoutMs = 20000;
const QString kClientId = QStringLiteral("000000000000-development.apps.googleusercontent.com");
// The browser script accepts only a Location that begins with this scheme, and the same value goes
// to kavel as GOOGLE_REVERSED_CLIENT_ID, so the two uses must agree.
const QString kCallbackScheme = QStringLiteral("com.googleusercontent.apps.000000000000-development");
// Window title checked through TargetApp::windowShown: present while signed out, gone once the
// sign-in lands.
const QString kAccountWindow = QStringLiteral("Kavel Account");

// Stands in for xdg-open, which QDesktopServices runs to open a web page: it loads the page, takes
// the redirect the identity provider answers with, and opens the callback as the desktop opens a
// URL of a scheme Kavel's desktop entry registers, with a second start of kavel.
QByteArray browserScript(const QString &certificate, const QString &log)
{
    // %1 is the log, %2 the certificate, %3 the scheme, %4 the executable; the paths sit inside
    // single quotes, which is why the test refuses a home path containing a quote. Output of the
    // script and of the kavel it execs is appended to the log, so the second start's hand-over
    // line lands there. With set -eu a failed curl ends the script before any kavel starts.
    return QStringLiteral(R"(#!/bin/sh
set -eu
exec >>'%1' 2>&1
headers=$(mktemp)
trap 'rm -f "$headers"' EXIT
curl --silent --show-error --fail --max-time 10 --cacert '%2' --dump-header "$headers" --output /dev/null "$1"
location=$(sed -n 's/^[Ll]ocation: *//p' "$headers" | tr -d '\r')
case "$location" in
%3:/*) ;;
*) echo "xdg-open: no callback in the answer to $1" >&2; exit 1 ;;
esac
exec '%4' "$location"
)")
        .arg(log, certificate, kCallbackScheme, QStringLiteral(KAVEL_EXECUTABLE))
        .toUtf8();
}

// An unreadable or absent file gives an empty string, so a check on the browser log before the
// script has run just fails instead of erroring.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The session items of every account kind: the test starts signed out, whatever ran before it.
void forgetStoredSessions(Keychain &keychain)
{
    // Items are addressed under the shared service and access group, the same ones the program
    // uses.
    const SharedAuthKeychain items(keychain, QString(AuthKeychainIdentifiers::service),
                                   QString(AuthKeychainIdentifiers::accessGroup));
    // Both the current session key and the legacy account are cleared, so a session in either form
    // cannot make the launch start signed in.
    for (const QString &key :
         { QString(SupabaseAuthClient::sessionStorageKey), QString(AuthKeychainIdentifiers::legacySessionAccount) }) {
        const auto removed = QCoro::waitFor(items.remove(key));
        // A failed QVERIFY2 returns only from this helper, which is why the caller checks
        // QTest::currentTestFailed() afterwards; the ternary keeps error() from being read on
        // success.
        QVERIFY2(removed.has_value(), removed ? "" : qPrintable(removed.error().errorDescription()));
    }
}

} // namespace

class SignInEndToEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!hasDesktopSession()) {
            QSKIP("needs the headless desktop session (scripts/with-desktop-session)");
        }
    }

    void googleSignInReturnsThroughTheBrowserAndASecondStart()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // The home path is spliced into the shell script inside single quotes, where a quote would
        // end the string.
        QVERIFY(!home.path().contains(QLatin1Char('\'')));
        const QString certificate = home.filePath(QStringLiteral("tls-certificate.pem"));
        // This one certificate is served by the harness and trusted by curl, by kavel through
        // KAVEL_DEVELOPMENT_CERTIFICATE, and by the in-test transport at the end.
        const auto made = devserver::DevCertificate::ensure(certificate, home.filePath(QStringLiteral("tls-key.pem")));
        QVERIFY2(made.has_value(), made ? "" : qPrintable(made.error()));
        DevServerHarness server([&](devserver::DevServerConfig &config) {
            config.quiet = true;
            config.tlsCertificatePath = certificate;
            config.tlsKeyPath = home.filePath(QStringLiteral("tls-key.pem"));
            // Port 0 lets the system choose; the port actually bound is read back to build the
            // hosted URL.
            config.tlsPort = 0;
        });
        server.clock().pin(QDateTime::currentDateTimeUtc());
        const QString api = server.url(QStringLiteral("/api")).toString();
        const QString hosted = QStringLiteral("https://127.0.0.1:%1/hosted").arg(server.server().tlsPort());

        StderrLogSink sink;
        Logger logger(sink, nullptr);
        LibsecretKeychain keychain(logger);
        forgetStoredSessions(keychain);
        // Stops here if clearing the keychain failed, since the launch would not start signed out.
        if (QTest::currentTestFailed()) {
            return;
        }

        // A user who has been through the first run and then signed out.
        const QString preferencesPath = home.filePath(QStringLiteral("config/kavel/kavel.conf"));
        {
            // The store lives only inside this block, so it is gone before kavel reads the same
            // file through XDG_CONFIG_HOME.
            QSettingsPreferenceStore preferences(preferencesPath);
            preferences.setBoolean(SettingsKeys::hasCompletedOnboarding, true);
            preferences.setBoolean(SettingsKeys::hasPromptedAccessibility, true);
            preferences.setString(SettingsKeys::nativeLanguage, QStringLiteral("EN"));
            preferences.setString(SettingsKeys::targetLanguage, QStringLiteral("DE"));
        }

        const QString bin = home.filePath(QStringLiteral("bin"));
        const QString browserLog = home.filePath(QStringLiteral("browser.log"));
        QVERIFY(QDir().mkpath(bin));
        QFile opener(bin + QStringLiteral("/xdg-open"));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(browserScript(certificate, browserLog));
        opener.close();
        // Owner-executable is enough for the xdg-open lookup through PATH, where bin is put first.
        QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // The development configuration of scripts/run, on this test's ports.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("KAVEL_API_BASE_URL"), api);
        environment.insert(QStringLiteral("SUPABASE_URL"), hosted);
        environment.insert(QStringLiteral("SUPABASE_ANON_KEY"), QStringLiteral("development-anon-key"));
        environment.insert(QStringLiteral("GOOGLE_CLIENT_ID"), kClientId);
        environment.insert(QStringLiteral("GOOGLE_REVERSED_CLIENT_ID"), kCallbackScheme);
        environment.insert(QStringLiteral("KAVEL_DEVELOPMENT_IDENTITY_PROVIDER"),
                           server.url(QStringLiteral("/hosted/idp")).toString());
        environment.insert(QStringLiteral("KAVEL_DEVELOPMENT_CERTIFICATE"), certificate);
        // Turns on kavel's accessibility bridge so AtspiDriver can find and press the Google
        // button.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));

        QProcess kavel;
        QByteArray kavelLog;
        kavel.setProcessEnvironment(environment);
        kavel.setProcessChannelMode(QProcess::MergedChannels);
        // The lambda runs only while the event loop spins, which the QTRY macros do between their
        // checks.
        connect(&kavel, &QProcess::readyRead, this, [&] { kavelLog += kavel.readAll(); });
        // Declared before showLogsOnFailure, so it is destroyed after it: the logs print first,
        // then kavel is stopped.
        const auto stopKavel = qScopeGuard([&kavel] {
            kavel.terminate();
            if (!kavel.waitForFinished(5000)) {
                kavel.kill();
                kavel.waitForFinished(5000);
            }
        });
        // QTest cuts long failure messages short; the logs go out whole.
        const auto showLogsOnFailure = qScopeGuard([&] {
            if (QTest::currentTestFailed()) {
                qWarning().noquote() << "--- kavel ---\n"
                                     << kavelLog << "--- browser (xdg-open and the second kavel) ---\n"
                                     << readAll(browserLog);
            }
        });
        kavel.start(QStringLiteral(KAVEL_EXECUTABLE), {});
        QVERIFY(kavel.waitForStarted());

        // Signed out, the launch brings up the account window.
        QTRY_VERIFY_WITH_TIMEOUT(TargetApp::windowShown(kAccountWindow), kTimeoutMs);
        AtspiDriver driver(kavel.processId());
        // Retried until the button shows up in kavel's accessibility tree.
        QTRY_VERIFY_WITH_TIMEOUT(driver.press(QStringLiteral("auth_provider_google_button")), kTimeoutMs);

        // The sign-in is logged by the first process, which proves the URL reached it from the
        // second start.
        QTRY_VERIFY_WITH_TIMEOUT(kavelLog.contains("[AuthService] Signed in with Google"), kTimeoutMs);
        // The hand-over line comes from the second kavel, whose output the script redirected into
        // the browser log.
        QVERIFY(readAll(browserLog)
                    .contains(QStringLiteral("[DBusSingleInstance] Handed 1 URL(s) to the running instance")));
        QTRY_VERIFY_WITH_TIMEOUT(!TargetApp::windowShown(kAccountWindow), kTimeoutMs);

        // Another start brings the running one's settings forward, with the account in them.
        QProcess again;
        again.setProcessEnvironment(environment);
        again.start(QStringLiteral(KAVEL_EXECUTABLE), {});
        // A third start must hand over and exit with 0; the running instance then opens its
        // settings, where the Account tab is chosen.
        QVERIFY(again.waitForFinished(kTimeoutMs));
        QCOMPARE(again.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(driver.selectTab(QStringLiteral("Account")), kTimeoutMs);
        // describe() puts the accessibility tree into the failure message.
        QTRY_VERIFY2_WITH_TIMEOUT(driver.shows(QStringLiteral("dev@kavel.local")), qPrintable(driver.describe()),
                                  kTimeoutMs);
        // kavel exits before the restore below, so what is read is the session it left stored.
        kavel.terminate();
        QVERIFY(kavel.waitForFinished(kTimeoutMs));

        // The session the program stored is the one a later run restores, and the backend takes it.
        QtHttpTransport transport;
        // Only loopback connections trust the development certificate in this transport.
        transport.trustOnLoopback(QSslCertificate::fromPath(certificate));
        QtScheduler scheduler;
        SystemRandom random;
        FakeHostInfo host;
        // The same Supabase values kavel got from its environment, now given to the in-test
        // AuthService.
        host.env = { { QStringLiteral("SUPABASE_URL"), hosted },
                     { QStringLiteral("SUPABASE_ANON_KEY"), QStringLiteral("development-anon-key") } };
        FakePreferenceStore sharedGroup;
        AuthService service(AuthService::Dependencies {
            QUrl(api), transport, scheduler, random, keychain,
            AuthService::makeDefaultProviderSessionManager(host, keychain, transport, scheduler), nullptr });
        AuthStateManager state(service, &sharedGroup, host);
        // Reads the session back from the libsecret keychain the kavel process wrote to.
        QCoro::waitFor(state.restoreSession());
        QVERIFY(state.isAuthenticated());
        QCOMPARE(state.authProvider(), ExternalAuthProvider::google);
        QCOMPARE(state.currentUser()->email, QStringLiteral("dev@kavel.local"));
        // An absent token becomes an empty string, which the next check rejects.
        const QString token = service.authToken().value_or(QString());
        QVERIFY(!token.isEmpty());
        // The development backend must accept the restored token for the signed-in user.
        QCOMPARE(server.get(QStringLiteral("/api/auth/me"), token).status, 200);
        // The token must appear in neither kavel's output nor the browser log.
        QVERIFY(!kavelLog.contains(token.toUtf8()) && !readAll(browserLog).contains(token));
        // Reached only when every check passed; it clears the session so later runs start signed
        // out.
        forgetStoredSessions(keychain);
    }
};

// No QApplication in the test process; all windows belong to the kavel processes.
QTEST_GUILESS_MAIN(SignInEndToEndTest)
#include "tst_signin_e2e.moc"
