/*
 * Drives the account layer end to end against an in-process development server. Each test builds
 * one or more AppRun objects over one FakeKeychain, SleepingScheduler and random source, so that
 * AppRuns created one after another behave like restarts of one installation. A test signs in
 * through AuthStateManager in a first AppRun, ends that scope, optionally moves time or the
 * network, then launches a second AppRun and checks what restoreSession or logout leaves behind.
 * init gives every test a fresh server pinned to the real time and an empty keychain;
 * sleepTwoHours moves the server clock and the scheduler's wall clock together.
 */
#include "DevServerHarness.h"
#include "FakeHostInfo.h"
#include "FakeKeychain.h"
#include "FakePreferenceStore.h"
#include "FakeWorkspace.h"
#include "RecordingLogSink.h"

#include "core/account/AppleSignInBridge.h"
#include "core/account/AuthService.h"
#include "core/account/AuthStateManager.h"
#include "core/account/ExternalAuthConfiguration.h"
#include "core/account/GoogleSignInBridge.h"
#include "core/app/Logger.h"
#include "core/app/QtScheduler.h"
#include "core/app/SystemRandom.h"
#include "core/backend/QtHttpTransport.h"
#include "devserver/DevCertificate.h"
#include "platform/linux/AppleWebSignIn.h"
#include "platform/linux/DevelopmentSignIn.h"
#include "platform/linux/GoogleBrowserSignIn.h"

#include <QTcpServer>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace kavel;
using namespace kavel::testing;

namespace {

// Two hours in seconds (7200); sleepTwoHours passes it to the server clock as milliseconds
// (7,200,000) and to the scheduler as seconds.
constexpr qint64 twoHours = 2 * 3600;
// Keychain account names: signIn expects the Google and Apple sign-ins to be kept under
// sessionAccount and the development sign-in under legacyAccount.
const QString sessionAccount = QStringLiteral("supabase-session");
const QString legacyAccount = QStringLiteral("auth-token");

// Real timers, and a wall clock the test can move forward as if the machine had slept.
class SleepingScheduler : public QtScheduler
{
public:
    // Timers still fire on real time, but anything that reads now() sees the jump: after one
    // sleepTwoHours, now() is the real time plus 7200 seconds.
    QDateTime now() const override { return QtScheduler::now().addSecs(skippedSeconds); }
    // Grows with every sleepTwoHours; init sets it back to zero so no test inherits another's
    // skipped time.
    qint64 skippedSeconds = 0;
};

// One run of the application: its own connections and state over the keychain every run shares.
struct AppRun
{
    // Members are constructed in declaration order, so transport and preferences exist before
    // AuthService and AuthStateManager receive references to them, and service exists before state
    // takes it.
    AppRun(const QUrl &backend, const FakeHostInfo &host, Scheduler &scheduler, Random &random, Keychain &keychain)
        : service(AuthService::Dependencies {
            backend, transport, scheduler, random, keychain,
            AuthService::makeDefaultProviderSessionManager(host, keychain, transport, scheduler), nullptr })
        , state(service, &preferences, host)
    { }

    QtHttpTransport transport;
    FakePreferenceStore preferences;
    // Destroyed in reverse order: state before service, service before transport and preferences.
    AuthService service;
    AuthStateManager state;
};

// Selects the sign-in path in signIn; development goes through signInForLocalDevelopment and needs
// no identity token.
enum class Account { google, apple, development };

// QCoro::waitFor wants a result it can default-construct; a sign-in request is not one.
template<typename T> QCoro::Task<std::optional<T>> optionally(QCoro::Task<T> task)
{
    // Awaiting the task and returning its value wraps it in std::optional, whose empty default
    // gives waitFor the default-constructible result it needs.
    co_return co_await std::move(task);
}

// Returns the string under key, or an empty QString when json is not an object, lacks the key or
// holds a non-string there, so a malformed reply fails a later comparison instead of throwing.
QString text(const nlohmann::json &json, const char *key)
{
    return json.is_object() && json.contains(key) && json[key].is_string()
        ? QString::fromStdString(json[key].get<std::string>())
        : QString();
}

} // namespace

// m_server is replaced in every init; the keychain, host, scheduler and random source are the
// state that successive AppRuns of one test share.
class AccountEndToEndTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DevServerHarness> m_server;
    FakeKeychain m_keychain;
    FakeHostInfo m_host;
    SleepingScheduler m_scheduler;
    SystemRandom m_random;

    std::unique_ptr<AppRun> launch()
    {
        const QUrl root = m_server->url(QString());
        // Overwrites m_host.env on every launch, so environment set by another test does not carry
        // over.
        m_host.env = { { QStringLiteral("SUPABASE_URL"), root.toString() + QStringLiteral("/hosted") },
                       { QStringLiteral("SUPABASE_ANON_KEY"), QStringLiteral("development-anon-key") } };
        return std::make_unique<AppRun>(QUrl(root.toString() + QStringLiteral("/api")), m_host, m_scheduler, m_random,
                                        m_keychain);
    }

    QString identityToken(const char *provider)
    {
        // Has the server's development identity provider issue an id_token for the provider; an
        // empty string comes back when the reply holds none, and the sign-in that uses it then
        // fails.
        const HttpResult issued = m_server->post(QStringLiteral("/hosted/idp/token"),
                                                 { { "provider", provider }, { "email", "mira@example.com" } });
        return text(issued.json, "id_token");
    }

    // Signs in through the state manager, then proves the backend takes the resulting bearer token.
    void signIn(AppRun &app, Account account)
    {
        // Starts as an error so the variable is initialised before the switch assigns the real
        // result.
        std::expected<AuthSession, AuthError> session = std::unexpected(AuthError::of(AuthError::Kind::unauthorized));
        switch (account) {
        case Account::google:
            session = QCoro::waitFor(app.state.signIn(ExternalAuthSignInRequest::google(
                identityToken("google"), QStringLiteral("mira@example.com"), std::nullopt)));
            break;
        case Account::apple:
            session = QCoro::waitFor(app.state.signIn(ExternalAuthSignInRequest::apple(
                identityToken("apple"), std::nullopt, QStringLiteral("mira@example.com"), std::nullopt)));
            break;
        case Account::development:
            session = QCoro::waitFor(app.state.signInForLocalDevelopment());
            break;
        }
        // QVERIFY2 only returns from this helper, so every caller checks QTest::currentTestFailed
        // afterwards before going on.
        QVERIFY2(session.has_value(), session ? "" : qPrintable(session.error().errorDescription()));
        QVERIFY(app.state.isAuthenticated());
        QVERIFY(app.state.currentUser().has_value());
        QCOMPARE(app.state.authProvider(), session->provider);
        // Confirms the session was persisted for the next run, under the account name the sign-in
        // path uses.
        QVERIFY(m_keychain.value(account == Account::development ? legacyAccount : sessionAccount).has_value());

        // Two independent checks that the session is usable: the service fetches the user from the
        // backend and must get the state's user id, and a raw GET of /api/auth/me with the session
        // token must answer 200.
        const auto user = QCoro::waitFor(app.service.bootstrapAuthenticatedUser());
        QVERIFY2(user.has_value(), user ? "" : qPrintable(user.error().errorDescription()));
        QCOMPARE(user->id, app.state.currentUser()->id);
        QCOMPARE(m_server->get(QStringLiteral("/api/auth/me"), session->token).status, 200);
    }

    // Makes every stored access token stale on both sides.
    void sleepTwoHours()
    {
        // The server clock takes milliseconds and the scheduler seconds; both must move, or one
        // side would still count the token as fresh.
        m_server->clock().advance(twoHours * 1000);
        m_scheduler.skippedSeconds += twoHours;
    }

    // Leaves the server running but reachable by no new connection.
    void stopListening()
    {
        // Closes every listening socket but keeps the server object, which the network test later
        // brings back with restart.
        for (QTcpServer *listener : m_server->server().servers()) {
            listener->close();
        }
    }

private Q_SLOTS:
    void init()
    {
        // The keychain is a member that outlives tests, so it is emptied here for every test.
        m_keychain.items.clear();
        m_scheduler.skippedSeconds = 0;
        m_server = std::make_unique<DevServerHarness>([](devserver::DevServerConfig &config) { config.quiet = true; });
        // The client reads the real clock, so the server must agree with it.
        m_server->clock().pin(QDateTime::currentDateTimeUtc());
    }

    // Stops the server before the next init creates a new one.
    void cleanup() { m_server.reset(); }

    // The development configuration as scripts/run sets it up: the hosted stand-in over https with
    // the generated certificate, Google's endpoints and Apple's relay on the development identity
    // provider, and a browser that follows the provider's page back to the application.
    void browserSignInThroughTheDevelopmentIdentityProvider_data()
    {
        QTest::addColumn<Account>("account");
        QTest::addColumn<ExternalAuthProvider>("provider");
        QTest::newRow("google") << Account::google << ExternalAuthProvider::google;
        QTest::newRow("apple") << Account::apple << ExternalAuthProvider::apple;
    }

    void browserSignInThroughTheDevelopmentIdentityProvider()
    {
        QFETCH(Account, account);
        QFETCH(ExternalAuthProvider, provider);
        // The certificate and key live in this directory and are deleted with it when the test
        // ends.
        QTemporaryDir tls;
        const QString certificate = tls.filePath(QStringLiteral("tls-certificate.pem"));
        const QString key = tls.filePath(QStringLiteral("tls-key.pem"));
        // Creates the certificate and key at these paths; its error text becomes the failure
        // message.
        const auto made = devserver::DevCertificate::ensure(certificate, key);
        QVERIFY2(made.has_value(), made ? "" : qPrintable(made.error()));
        // Replaces the server init made with one that also serves TLS; port 0 lets the system
        // choose, and tlsPort() reads the chosen port back.
        m_server = std::make_unique<DevServerHarness>([&](devserver::DevServerConfig &config) {
            config.quiet = true;
            config.tlsCertificatePath = certificate;
            config.tlsKeyPath = key;
            config.tlsPort = 0;
        });
        // The new server has its own clock and needs the same pinning init gave the old one.
        m_server->clock().pin(QDateTime::currentDateTimeUtc());
        const QString reversedClientId = QStringLiteral("com.googleusercontent.apps.000000000000-development");
        const QString identityProvider = m_server->url(QStringLiteral("/hosted/idp")).toString();
        m_host.env = {
            { QStringLiteral("SUPABASE_URL"),
              QStringLiteral("https://127.0.0.1:%1/hosted").arg(m_server->server().tlsPort()) },
            { QStringLiteral("SUPABASE_ANON_KEY"), QStringLiteral("development-anon-key") },
            { QStringLiteral("GOOGLE_CLIENT_ID"),
              QStringLiteral("000000000000-development.apps.googleusercontent.com") },
            { QStringLiteral("GOOGLE_REVERSED_CLIENT_ID"), reversedClientId },
            { QStringLiteral("KAVEL_DEVELOPMENT_IDENTITY_PROVIDER"), identityProvider },
            { QStringLiteral("KAVEL_DEVELOPMENT_CERTIFICATE"), certificate },
            { QStringLiteral("APPLE_SIGN_IN_RELAY_URL"),
              identityProvider + QStringLiteral("/authorize?provider=apple&response_type=id_token") },
        };
        RecordingLogSink log;
        Logger logger(log, nullptr);
        // Both flows are configured from the environment above; the test stops here when either
        // the Google endpoints or the Apple relay cannot be resolved from it.
        const DevelopmentSignIn development(m_host, logger);
        QVERIFY(development.googleEndpoints().has_value());
        const auto relay = AppleWebSignIn::relayFromConfiguration(m_host);
        QVERIFY(relay.has_value());

        // Built directly instead of through launch, which would overwrite the environment set
        // above.
        AppRun app(m_server->url(QStringLiteral("/api")), m_host, m_scheduler, m_random, m_keychain);
        // Lets the transport accept the generated certificate for https calls to the loopback
        // address.
        app.transport.trustOnLoopback(development.certificates());
        // Records the URLs the sign-in flows open instead of starting a browser.
        FakeWorkspace browser;
        GoogleBrowserSignIn google(logger, browser, app.transport, m_scheduler, reversedClientId,
                                   *development.googleEndpoints());
        AppleWebSignIn apple(logger, browser, m_scheduler, m_host.bundle.identifier, relay);
        UserDefaultsAppleSignInProfileStore appleProfiles(&app.preferences);
        // Waits for the flow to open exactly one URL, fetches it from the server, expects a 302
        // and hands the Location target to the flow's handle as the browser's return to the
        // application; QTRY and QVERIFY inside the lambda return only from the lambda.
        const auto followBrowser = [&](auto &flow) {
            QTRY_COMPARE(browser.openedUrls.size(), 1);
            const HttpResult page = httpCall(m_server->network, "GET", browser.openedUrls.first());
            QCOMPARE(page.status, 302);
            QVERIFY(flow.handle(QUrl::fromEncoded(page.header("Location"))));
        };

        // The outer optional stays empty when the Apple flow yields no outcome; the inner expected
        // holds the sign-in request or its AuthError.
        std::optional<std::expected<ExternalAuthSignInRequest, AuthError>> request;
        if (account == Account::google) {
            // The sign-in is started before followBrowser, which waits for it to open its URL, and
            // is awaited only after the redirect has been handed back.
            auto credential = GoogleSignInBridge::signIn(ExternalAuthConfiguration::current(m_host), google);
            followBrowser(google);
            request = QCoro::waitFor(optionally(std::move(credential)));
        } else {
            auto credential = apple.signIn(QStringLiteral("development-nonce-hash"));
            followBrowser(apple);
            if (const auto outcome = QCoro::waitFor(optionally(std::move(credential)))) {
                // Turns the Apple outcome into a sign-in request, using the profile store kept in
                // this run's preferences.
                request = AppleSignInBridge::signInRequest(*outcome, appleProfiles);
            }
        }
        QVERIFY(request.has_value());
        QVERIFY2(request->has_value(), *request ? "" : qPrintable(request->error().errorDescription()));

        // Unwraps the optional and then the expected checked above.
        const auto session = QCoro::waitFor(app.state.signIn(**request));
        QVERIFY2(session.has_value(), session ? "" : qPrintable(session.error().errorDescription()));
        QCOMPARE(app.state.authProvider(), provider);
        QCOMPARE(app.state.currentUser()->email, QStringLiteral("dev@kavel.local"));
        QCOMPARE(m_server->get(QStringLiteral("/api/auth/me"), session->token).status, 200);
    }

    void signInThenRestoreRefreshesAnExpiredAccessToken_data()
    {
        QTest::addColumn<Account>("account");
        QTest::addColumn<ExternalAuthProvider>("provider");
        QTest::newRow("google") << Account::google << ExternalAuthProvider::google;
        QTest::newRow("apple") << Account::apple << ExternalAuthProvider::apple;
    }

    // The first run's scope records the user id and the stored session bytes; after the time jump,
    // a second run must be signed out until restoreSession refreshes the expired access token with
    // the stored session.
    void signInThenRestoreRefreshesAnExpiredAccessToken()
    {
        QFETCH(Account, account);
        QFETCH(ExternalAuthProvider, provider);
        QString userId;
        QByteArray storedBefore;
        {
            auto app = launch();
            signIn(*app, account);
            // Stops here when signIn failed, because its QVERIFYs returned only from the helper.
            if (QTest::currentTestFailed()) {
                return;
            }
            QCOMPARE(app->state.authProvider(), provider);
            userId = app->state.currentUser()->id;
            // signIn already verified that this keychain item exists.
            storedBefore = *m_keychain.value(sessionAccount);
        }
        sleepTwoHours();

        auto app = launch();
        QVERIFY(!app->state.isAuthenticated());
        QCoro::waitFor(app->state.restoreSession());
        QVERIFY(app->state.isAuthenticated());
        QVERIFY(!app->state.isRestoringSession());
        QCOMPARE(app->state.currentUser()->id, userId);
        QCOMPARE(app->state.authProvider(), provider);
        // The refreshed session replaced the stored one, and the backend takes its token.
        const auto storedAfter = m_keychain.value(sessionAccount);
        QVERIFY(storedAfter.has_value());
        // The stored session must have changed, and the new access token must not appear in the
        // old stored bytes; an empty token also fails here, since every byte array contains the
        // empty one.
        QVERIFY(*storedAfter != storedBefore);
        const QString token = app->service.authToken().value_or(QString());
        QVERIFY(!storedBefore.contains(token.toUtf8()));
        QCOMPARE(m_server->get(QStringLiteral("/api/auth/me"), token).status, 200);
    }

    // The first run signs in and leaves its session in the keychain; a second session is then
    // opened directly on the hosted auth API with a new id_token and used for a global logout,
    // which revokes every session of the user, the stored one included.
    void restoreAfterTheSessionWasRevokedElsewhereClearsEverything()
    {
        {
            auto app = launch();
            signIn(*app, Account::google);
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        // Another device of the same user signs out of every session.
        const HttpResult other
            = m_server->postRaw(QStringLiteral("/hosted/auth/v1/token?grant_type=id_token"),
                                QByteArray::fromStdString(nlohmann::json {
                                    { "provider", "google" }, { "id_token", identityToken("google").toStdString() } }
                                                              .dump()),
                                { { "Content-Type", "application/json" }, { "apikey", "development-anon-key" } });
        QCOMPARE(other.status, 200);
        const HttpResult everywhere
            = m_server->postRaw(QStringLiteral("/hosted/auth/v1/logout?scope=global"), {},
                                { { "apikey", "development-anon-key" },
                                  { "Authorization", "Bearer " + text(other.json, "access_token").toUtf8() } });
        QCOMPARE(everywhere.status, 204);
        // The stored access token expires, so restoreSession has to go to the server with the
        // revoked session.
        sleepTwoHours();

        auto app = launch();
        QCoro::waitFor(app->state.restoreSession());
        QVERIFY(!app->state.isAuthenticated());
        QVERIFY(!app->state.currentUser().has_value());
        QVERIFY(!app->state.authProvider().has_value());
        QVERIFY(!app->service.authToken().has_value());
        // Besides the signed-out state, the restore must have removed every keychain item.
        QVERIFY(m_keychain.items.isEmpty());
    }

    void restoreWithTheNetworkDownKeepsTheSession_data()
    {
        // The hosted row expires the access token so the restore needs a refresh; the development
        // row keeps it fresh so the failing call is the backend's.
        QTest::addColumn<Account>("account");
        QTest::addColumn<bool>("accessTokenExpired");
        QTest::newRow("hosted, refresh fails") << Account::google << true;
        QTest::newRow("development, backend fails") << Account::development << false;
    }

    void restoreWithTheNetworkDownKeepsTheSession()
    {
        QFETCH(Account, account);
        QFETCH(bool, accessTokenExpired);
        {
            auto app = launch();
            signIn(*app, account);
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        // Copied before going offline and compared item by item below, account and data in the
        // same order.
        const QList<FakeKeychain::Item> stored = m_keychain.items;
        if (accessTokenExpired) {
            sleepTwoHours();
        }
        stopListening();
        {
            auto app = launch();
            QCoro::waitFor(app->state.restoreSession());
            // An unreachable server must leave the user signed out for this run but the keychain
            // exactly as it was.
            QVERIFY(!app->state.isAuthenticated());
            QVERIFY(!app->state.isRestoringSession());
            QCOMPARE(m_keychain.items.size(), stored.size());
            for (qsizetype i = 0; i < stored.size(); ++i) {
                QCOMPARE(m_keychain.items.at(i).account, stored.at(i).account);
                QCOMPARE(m_keychain.items.at(i).data, stored.at(i).data);
            }
        }

        // Back online, the kept session still works.
        m_server->restart();
        auto app = launch();
        QCoro::waitFor(app->state.restoreSession());
        QVERIFY(app->state.isAuthenticated());
    }

    void logoutEndsTheSessionOnTheServerAndHere_data()
    {
        QTest::addColumn<Account>("account");
        QTest::newRow("google") << Account::google;
        QTest::newRow("development") << Account::development;
    }

    void logoutEndsTheSessionOnTheServerAndHere()
    {
        QFETCH(Account, account);
        auto app = launch();
        signIn(*app, account);
        if (QTest::currentTestFailed()) {
            return;
        }
        // Kept so the server can be asked about the token after logout.
        const QString token = app->service.authToken().value_or(QString());

        QCoro::waitFor(app->state.logout());
        QVERIFY(!app->state.isAuthenticated());
        QVERIFY(!app->state.isLoading());
        QVERIFY(!app->state.currentUser().has_value());
        QVERIFY(!app->service.authToken().has_value());
        QVERIFY(m_keychain.items.isEmpty());
        // A 401 with the auth_invalid_token code shows the logout revoked the token on the server,
        // not only locally.
        const HttpResult me = m_server->get(QStringLiteral("/api/auth/me"), token);
        QCOMPARE(me.status, 401);
        QCOMPARE(text(me.json, "code"), QStringLiteral("auth_invalid_token"));

        // A later run finds nothing to restore.
        auto later = launch();
        QCoro::waitFor(later->state.restoreSession());
        QVERIFY(!later->state.isAuthenticated());
    }
};

// Runs the test object without a GUI application object.
QTEST_GUILESS_MAIN(AccountEndToEndTest)
#include "tst_account_e2e.moc"
