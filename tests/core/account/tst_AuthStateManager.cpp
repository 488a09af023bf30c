/*
 * Exercises AuthStateManager against the fake server, scheduler and transport from
 * AuthServiceFixture, covering session restore, development and provider sign-in, recovery from
 * authentication failures, the window coordinator, and the rule that secrets never reach logs or
 * preferences. StateFixture can rebuild the manager at any time, so a test can first seed storage
 * with storeLegacy and then see what construction does with it. Each test drives coroutine tasks
 * through start(). Delayed responses are released by advancing the fake scheduler.
 */
#include "AccountTestSupport.h"
#include "AuthServiceFixture.h"

#include "FakeHostInfo.h"
#include "FakePreferenceStore.h"
#include "RecordingLogSink.h"

#include "core/account/AccountSessionPresenting.h"
#include "core/account/AppleSignInBridge.h"
#include "core/account/AuthStateManager.h"
#include "core/account/JsonFields.h"
#include "core/account/MacAuthSessionCoordinator.h"
#include "core/app/Logger.h"

#include <QSignalSpy>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;

// Registers AuthenticationFailure as a metatype so the QTest data column in recovery_data can
// carry it.
Q_DECLARE_METATYPE(kavel::AuthenticationFailure)

namespace {

using K = AuthError::Kind;
// Preference key in the shared group. Its presence after each step shows whether the manager
// cleared the skipped-authentication flag: a stored session at construction clears it, and so does
// a sign-out.
const QString skipKey = QStringLiteral("hasSkippedAuth");

// Presenter that only counts show and close calls, so the coordinator test can assert how many
// times the window would have appeared.
class RecordingPresenter : public AccountSessionPresenting
{
public:
    void show() override { ++shown; }
    void close() override { ++closed; }
    int shown = 0;
    int closed = 0;
};

} // namespace

// Adds the shared-group store and host info the manager needs. The manager is held by pointer so
// it can be destroyed and recreated over the same service and storage.
struct StateFixture : AuthServiceFixture
{
    FakePreferenceStore sharedGroup;
    FakeHostInfo host;
    std::unique_ptr<AuthStateManager> manager;

    // Passing false builds the service without external-auth configuration. Development sign-in
    // still works then, but provider sign-in fails with missingExternalAuthConfiguration.
    explicit StateFixture(bool configured = true)
        : AuthServiceFixture(configured)
    {
        rebuildManager();
    }
    void rebuildManager()
    {
        // Resetting first destroys the old manager before the new one is constructed, so two
        // managers never exist at once over the same service and stores.
        manager.reset();
        manager = std::make_unique<AuthStateManager>(*service, &sharedGroup, host);
    }
    void signInForDevelopment()
    {
        // Primes the external-auth endpoint with a successful response before the call, so the
        // development sign-in completes without any scheduler advance.
        server.on(external, 200, authResponse);
        auto result = start(manager->signInForLocalDevelopment());
        QVERIFY(result->value().has_value());
    }
};

class tst_AuthStateManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The stored legacy session names its provider. After construction the manager is not yet
    // authenticated but already reports google, and it has removed the skip flag.
    void startsSignedOutWithTheStoredProvider()
    {
        StateFixture f;
        f.storeLegacy(R"({"provider":"google","token":"t"})");
        f.sharedGroup.setBoolean(skipKey, true);
        f.rebuildManager();
        QVERIFY(!f.manager->isAuthenticated());
        QCOMPARE(f.manager->authProvider(), ExternalAuthProvider::google);
        QVERIFY(!f.sharedGroup.contains(skipKey));

        // A damaged suite is not written for it.
        f.sharedGroup.setBoolean(skipKey, true);
        // With the store marked damaged, rebuilding leaves the key in place and the write counter
        // unchanged: construction makes no write at all to a damaged store.
        f.sharedGroup.damaged = true;
        const int writes = f.sharedGroup.writeCount();
        f.rebuildManager();
        QVERIFY(f.sharedGroup.contains(skipKey));
        QCOMPARE(f.sharedGroup.writeCount(), writes);
    }

    // The /me response is held for 100ms. A second restoreSession while the first is in flight
    // finishes at once, and the first waits for the response. Only one request is sent.
    // isRestoringSessionChanged fires exactly twice, once on entering the restore and once on
    // leaving it.
    void overlappingRestoresRunOnce()
    {
        StateFixture f;
        f.storeLegacy("dev-token");
        f.rebuildManager();
        f.server.on(me, 200, meBody, 100ms);
        QSignalSpy restoring(f.manager.get(), &AuthStateManager::isRestoringSessionChanged);

        auto first = start(f.manager->restoreSession());
        QVERIFY(f.manager->isRestoringSession());
        auto second = start(f.manager->restoreSession());
        QVERIFY(*second);
        QVERIFY(!*first);
        f.scheduler.advance(100ms);
        QVERIFY(*first);
        QCOMPARE(f.server.sent(), QStringList { me });
        QVERIFY(f.manager->isAuthenticated());
        QCOMPARE(f.manager->currentUser()->username, QStringLiteral("gina"));
        QCOMPARE(f.manager->authProvider(), ExternalAuthProvider::google);
        QVERIFY(!f.manager->isRestoringSession());
        QCOMPARE(restoring.size(), 2);
    }

    // With nothing stored, restore completes immediately without sending a request, and it ends
    // unauthenticated and not restoring.
    void restoreWithNothingStoredSendsNothing()
    {
        StateFixture f;
        auto done = start(f.manager->restoreSession());
        QVERIFY(*done);
        QVERIFY(f.transport.requests.isEmpty());
        QVERIFY(!f.manager->isAuthenticated());
        QVERIFY(!f.manager->isRestoringSession());
    }

    // A notConnectedToInternet failure is not treated as a rejected session. The manager stays
    // unauthenticated and publishes no error, and the service still holds the stored token.
    void unreachableBackendLeavesTheStoredSession()
    {
        StateFixture f;
        f.storeLegacy("dev-token");
        f.rebuildManager();
        f.server.failOn(me, TransportError::Kind::notConnectedToInternet);
        auto done = start(f.manager->restoreSession());
        f.finishWaits();
        QVERIFY(*done);
        QVERIFY(!f.manager->isAuthenticated());
        QCOMPARE(f.manager->lastError(), std::nullopt);
        QCOMPARE(f.service->authToken(), QStringLiteral("dev-token"));
    }

    // The host name is reduced to lowercase letters and digits. In this example the slug keeps its
    // first 18 characters, and the same slug forms both the e-mail and the username.
    // isLoadingChanged fires twice, for the start and the end of loading.
    void developmentSignInUsesTheHostName()
    {
        StateFixture f;
        f.host.host = QStringLiteral("Mira's Office-Laptop.local");
        QSignalSpy loading(f.manager.get(), &AuthStateManager::isLoadingChanged);
        f.signInForDevelopment();
        const auto body = JsonFields::parseObject(f.transport.requests.first().body);
        QCOMPARE(JsonFields::fromStd(body->at("email").get<std::string>()),
                 QStringLiteral("dev+mirasofficelaptopl@kavel-dev.local"));
        QCOMPARE(JsonFields::fromStd(body->at("username").get<std::string>()),
                 QStringLiteral("dev_mirasofficelaptopl"));
        QVERIFY(f.manager->isAuthenticated());
        QCOMPARE(f.manager->authProvider(), ExternalAuthProvider::developmentMock);
        QCOMPARE(loading.size(), 2);
        QVERIFY(!f.manager->isLoading());
    }

    // An unconfigured Apple sign-in fails after a successful development sign-in. The error is
    // returned and also published in lastError, while the existing user and authentication stay as
    // they were. clearError empties lastError again.
    void failedSignInIsPublishedAndKeepsTheUser()
    {
        StateFixture f(false);
        f.signInForDevelopment();
        const auto user = f.manager->currentUser();

        auto result = start(f.manager->signIn(
            ExternalAuthSignInRequest::apple(QStringLiteral("t"), std::nullopt, std::nullopt, std::nullopt)));
        const AuthError expected = AuthError::missingExternalAuthConfiguration(ExternalAuthProvider::apple);
        QCOMPARE(result->value().error(), expected);
        QCOMPARE(f.manager->lastError(), expected);
        QVERIFY(!f.manager->isLoading());
        QVERIFY(f.manager->isAuthenticated());
        QCOMPARE(f.manager->currentUser(), user);

        f.manager->clearError();
        QCOMPARE(f.manager->lastError(), std::nullopt);
    }

    // A 400 from the hosted token endpoint becomes networkError carrying its error_description
    // text, both in the task result and in lastError.
    void hostedFailureIsPublishedAsNetworkError()
    {
        StateFixture f;
        f.server.on(hostedToken, 400, R"({"error_description":"Bad ID token"})");
        auto result = start(
            f.manager->signIn(ExternalAuthSignInRequest::google(QStringLiteral("t"), std::nullopt, std::nullopt)));
        QCOMPARE(result->value().error(), AuthError::networkError(QStringLiteral("Bad ID token")));
        QCOMPARE(f.manager->lastError(), AuthError::networkError(QStringLiteral("Bad ID token")));
    }

    // Only the unauthorized, notAuthenticated and tokenExpired kinds sign out. A backend error
    // signs out only when its type is AccountUsageServiceError, with or without the namespace
    // prefix, and its case is unauthorized or notAuthenticated. The same case under another type,
    // or quotaExceeded, keeps the session.
    void recovery_data()
    {
        QTest::addColumn<AuthenticationFailure>("failure");
        QTest::addColumn<bool>("signsOut");
        QTest::newRow("server error") << AuthenticationFailure::from(AuthError::serverError(500)) << false;
        QTest::newRow("cancelled") << AuthenticationFailure::from(
            AuthError::providerSignInCancelled(ExternalAuthProvider::apple))
                                   << false;
        QTest::newRow("unauthorized") << AuthenticationFailure::from(AuthError::of(K::unauthorized)) << true;
        QTest::newRow("notAuthenticated") << AuthenticationFailure::from(AuthError::of(K::notAuthenticated)) << true;
        QTest::newRow("tokenExpired") << AuthenticationFailure::from(AuthError::of(K::tokenExpired)) << true;
        QTest::newRow("backend unauthorized") << AuthenticationFailure::fromError(
            QStringLiteral("kavel::AccountUsageServiceError"), QStringLiteral("unauthorized"))
                                              << true;
        QTest::newRow("backend notAuthenticated") << AuthenticationFailure::fromError(
            QStringLiteral("AccountUsageServiceError"), QStringLiteral("notAuthenticated"))
                                                  << true;
        QTest::newRow("backend quota exceeded") << AuthenticationFailure::fromError(
            QStringLiteral("AccountUsageServiceError"), QStringLiteral("quotaExceeded"))
                                                << false;
        QTest::newRow("other type named unauthorized")
            << AuthenticationFailure::fromError(QStringLiteral("HistoryError"), QStringLiteral("unauthorized"))
            << false;
    }

    // Starts signed in with the skip flag set. The returned answer equals signsOut. When the
    // manager signs out, the token, skip flag, user and provider are all gone. Otherwise the token
    // and skip flag remain.
    void recovery()
    {
        QFETCH(AuthenticationFailure, failure);
        QFETCH(bool, signsOut);
        StateFixture f;
        f.signInForDevelopment();
        f.sharedGroup.setBoolean(skipKey, true);

        auto answer = start(f.manager->recoverFromAuthenticationFailure(failure));
        QCOMPARE(answer->value(), signsOut);
        QCOMPARE(f.manager->isAuthenticated(), !signsOut);
        QCOMPARE(f.service->authToken().has_value(), !signsOut);
        QCOMPARE(f.sharedGroup.contains(skipKey), !signsOut);
        if (signsOut) {
            QCOMPARE(f.manager->currentUser(), std::nullopt);
            QCOMPARE(f.manager->authProvider(), std::nullopt);
        }
    }

    // The coordinator shows the window only while nobody is signed in and no restore is running.
    // It reports the manager's user and authentication state, and the service's token.
    void coordinatorShowsTheWindowOnlyWhenNobodyIsSignedIn()
    {
        StateFixture f;
        RecordingPresenter presenter;
        MacAuthSessionCoordinator coordinator(*f.manager, *f.service, presenter);

        coordinator.showAuthenticationWindowIfNeeded();
        QCOMPARE(presenter.shown, 1);

        f.signInForDevelopment();
        QVERIFY(coordinator.isAuthenticated());
        QCOMPARE(coordinator.currentUser(), f.manager->currentUser());
        QCOMPARE(coordinator.authToken(), QStringLiteral("dev-token"));
        coordinator.showAuthenticationWindowIfNeeded();
        QCOMPARE(presenter.shown, 1);

        // Signing out through the coordinator also shows the window, which takes the count to 2.
        auto done = start(coordinator.signOutAndShowAuthentication());
        QVERIFY(*done);
        QVERIFY(!coordinator.isAuthenticated());
        QCOMPARE(presenter.shown, 2);

        // Not while a restore is running.
        f.storeLegacy("dev-token");
        f.rebuildManager();
        // A new coordinator is needed because the first one was built over the manager that
        // rebuildManager just destroyed.
        MacAuthSessionCoordinator restoring(*f.manager, *f.service, presenter);
        f.server.on(me, 200, meBody, 100ms);
        auto restore = start(restoring.restoreSession());
        QVERIFY(restoring.isRestoringSession());
        // The restore is still waiting on its 100ms response, so the call does not show the window
        // and the count stays at 2.
        restoring.showAuthenticationWindowIfNeeded();
        QCOMPARE(presenter.shown, 2);
        f.scheduler.advance(100ms);
        QVERIFY(*restore);
        QVERIFY(restoring.isAuthenticated());

        // tokenExpired passed through the coordinator signs out and answers true, just as it does
        // on the manager.
        auto recovered = start(
            restoring.recoverFromAuthenticationFailure(AuthenticationFailure::from(AuthError::of(K::tokenExpired))));
        QVERIFY(recovered->value());
        QVERIFY(!restoring.isAuthenticated());
    }

    // Tokens, identity tokens and passwords never reach a log line or a preference.
    void secretsStayOutOfLogsAndPreferences()
    {
        // Every line logged during the test lands in the sink, so the lines can be searched for
        // secrets at the end.
        RecordingLogSink sink;
        Logger logger(sink, &sink);
        StateFixture f;
        f.logger = &logger;
        // The logger is set before build() and rebuildManager(), so the service and manager
        // created afterwards are constructed with it in place.
        f.build();
        f.rebuildManager();
        UserDefaultsAppleSignInProfileStore profiles(&f.sharedGroup);

        // Every string the flows below handle that must not appear in any log line or stored
        // preference.
        const QStringList secrets { QStringLiteral("apple-identity-token"),
                                    QStringLiteral("apple-auth-code"),
                                    QStringLiteral("access-one"),
                                    QStringLiteral("refresh-one"),
                                    QStringLiteral("access-two"),
                                    QStringLiteral("refresh-two"),
                                    QStringLiteral("dev-token"),
                                    QStringLiteral("kavelDev123") };

        // After the scheduler moves two minutes, validBearerToken returns the refreshed access
        // token. The final check confirms that the refresh endpoint was hit exactly once.
        f.server.on(hostedToken, 200, hostedSession(secrets.at(2), secrets.at(3), 120));
        f.server.on(hostedRefresh, 200, hostedSession(secrets.at(4), secrets.at(5)));
        f.server.on(me, 200, meBody);
        f.server.on(backendLogout, 200, {});
        f.server.on(hostedLogout, 204, {});
        f.server.on(external, 200, authResponse);

        // The profile store writes into sharedGroup, so the Apple profile saved by this request is
        // included in the preference scan below.
        const auto request = AppleSignInBridge::signInRequest(
            AppleSignInCredential { QStringLiteral("apple-user"), secrets.at(0).toUtf8(), secrets.at(1).toUtf8(),
                                    QStringLiteral("mira@x.y"),
                                    PersonName { {}, QStringLiteral("Mira"), {}, QStringLiteral("Stone"), {} } },
            profiles);
        QVERIFY(request);
        auto signedIn = start(f.manager->signIn(*request));
        QVERIFY(signedIn->value().has_value());
        f.scheduler.advance(std::chrono::minutes(2));
        auto token = start(f.service->validBearerToken());
        QCOMPARE(token->value().value(), secrets.at(4));
        auto restored = start(f.manager->restoreSession());
        QVERIFY(*restored);
        auto loggedOut = start(f.manager->logout());
        QVERIFY(*loggedOut);
        f.signInForDevelopment();
        // A refused identity token: the failure is published, the token is not.
        f.server.reset(hostedToken);
        f.server.on(hostedToken, 400, R"({"error_description":"Bad ID token"})");
        // The Apple identity token is reused as the refused Google token, so the failure path is
        // covered by the same leak check.
        auto failed
            = start(f.manager->signIn(ExternalAuthSignInRequest::google(secrets.at(0), std::nullopt, std::nullopt)));
        QCOMPARE(failed->value().error(), AuthError::networkError(QStringLiteral("Bad ID token")));

        QVERIFY(!sink.lines().isEmpty());
        QCOMPARE(f.server.sent().count(hostedRefresh), 1);
        // Each key is recorded with both its string form and the UTF-8 decoding of its byte form,
        // so a secret is caught whether it was stored as text or as data.
        QStringList stored;
        for (const QString &key : f.sharedGroup.keys()) {
            stored << key << f.sharedGroup.raw(key).toString()
                   << QString::fromUtf8(f.sharedGroup.raw(key).toByteArray());
        }
        // Guards against a vacuous pass: the scan must have found stored preferences to search.
        QVERIFY(!stored.isEmpty());
        for (const QString &secret : secrets) {
            for (const QString &line : sink.lines() + stored) {
                QVERIFY2(!line.contains(secret), qPrintable(QStringLiteral("leaked into: ") + line));
            }
        }
    }
};

QTEST_GUILESS_MAIN(tst_AuthStateManager)
#include "tst_AuthStateManager.moc"
