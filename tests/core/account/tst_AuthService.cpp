/*
 * Tests AuthService from end to end over fakes. AuthServiceFixture wires the service to a fake
 * transport, keychain and scheduler, and ScriptedAuthServer queues answers per route. The tests
 * cover development sign-in and its legacy keychain record, sign-in through the hosted service
 * followed by a backend user lookup, restoring a stored session, and logout. f.build() creates a
 * new service over the same fake keychain, the way a later process would start. Keychain contents,
 * the requests sent and their headers are then checked to see which session survives.
 */
#include "AccountTestSupport.h"
#include "AuthServiceFixture.h"
#include "ScriptedAuthServer.h"

#include "FakeHttpTransport.h"
#include "FakeKeychain.h"
#include "FakeRandom.h"
#include "FakeScheduler.h"

#include "core/account/AuthService.h"
#include "core/account/JsonFields.h"
#include "core/account/SupabaseAuthClient.h"
#include "core/account/SupabaseProviderSessionManager.h"

#include <QRegularExpression>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;
using namespace std::chrono_literals;

namespace {

using K = AuthError::Kind;

} // namespace

class tst_AuthService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The email is trimmed and lowercased, and the username is kept as given; the whole identity,
    // token included, is compared byte for byte.
    void developmentIdentityForTheExample()
    {
        const auto identity = AuthService::developmentIdentity(ExternalAuthSignInRequest::developmentLocal(
            QStringLiteral("  Mira.Stone@Example.COM \n"), QStringLiteral("Mira_S")));
        QVERIFY(identity);
        QCOMPARE(
            JsonFields::dump(*identity),
            QByteArray(
                R"({"email":"mira.stone@example.com","idToken":"dev.developmentMock.)"
                R"(eyJlbWFpbCI6Im1pcmEuc3RvbmVAZXhhbXBsZS5jb20iLCJlbWFpbF92ZXJpZmllZCI6dHJ1ZSwic3ViIjoiZGV2ZWxvcG1lbnRNb2NrOm1pcmFfcyIsInVzZXJuYW1lIjoiTWlyYV9TIn0",)"
                R"("provider":"developmentMock","username":"Mira_S"})"));
    }

    // The token must use only the URL-safe base64 alphabet with no padding, and the claims must
    // still decode.
    void developmentIdentityWithoutUsernameUsesTheEmail()
    {
        // "?>?" encodes to characters outside the plain base64 alphabet.
        const auto identity = AuthService::developmentIdentity(
            ExternalAuthSignInRequest::developmentLocal(QStringLiteral("Ab?>?@x.y"), QString()));
        QVERIFY(identity);
        // The identity is a JSON object, so idToken is read as a std::string and converted.
        const QString token = JsonFields::fromStd(identity->at("idToken").get<std::string>());
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9._-]+$")).match(token).hasMatch());
        // The claims are the third dot-separated segment of the token.
        const QByteArray claims = QByteArray::fromBase64(
            token.section(u'.', 2).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        // With no username, "sub" ends right after its colon and "username" is empty; the email in
        // the claims is lowercased.
        QCOMPARE(claims,
                 QByteArray(R"({"email":"ab?>?@x.y","email_verified":true,"sub":"developmentMock:","username":""})"));

        const auto noName = AuthService::developmentIdentity(
            ExternalAuthSignInRequest::developmentLogin(QStringLiteral("Ann@X.y"), QStringLiteral("pw")));
        QCOMPARE(JsonFields::fromStd(noName->at("username").get<std::string>()), QStringLiteral("ann"));

        // An email that is only whitespace is rejected before any token is built.
        QCOMPARE(AuthService::developmentIdentity(
                     ExternalAuthSignInRequest::developmentLocal(QStringLiteral(" \n"), QString()))
                     .error(),
                 AuthError::of(K::unsupportedDevelopmentAuthRequest));
    }

    // A development sign-in posts JSON to the backend's external endpoint and keeps a legacy
    // record holding only the provider and the token.
    void developmentSignInKeepsTheLegacyRecord()
    {
        AuthServiceFixture f;
        f.server.on(external, 200, authResponse);
        auto result = start(f.service->signIn(
            ExternalAuthSignInRequest::developmentLocal(QStringLiteral("dev@x.local"), QStringLiteral("dev_x"))));
        QCOMPARE(result->value()->token, QStringLiteral("dev-token"));
        QCOMPARE(result->value()->provider, ExternalAuthProvider::developmentMock);
        QCOMPARE(f.transport.requests.first().url, QUrl(QStringLiteral("https://api.example/v1/auth/external")));
        QCOMPARE(header(f.transport.requests.first(), "Content-Type"), QByteArray("application/json"));
        QCOMPARE(f.keychain.value(legacyAccount), QByteArray(R"({"provider":"developmentMock","token":"dev-token"})"));
        QCOMPARE(f.service->authToken(), QStringLiteral("dev-token"));
        QVERIFY(f.service->isAuthenticated());

        // A later process finds the record and restores from it.
        f.build();
        QCOMPARE(f.service->currentProvider(), ExternalAuthProvider::developmentMock);
        f.server.on(me, 200, meBody);
        auto restored = start(f.service->restoreSession());
        QCOMPARE(restored->value()->username, QStringLiteral("gina"));
        // The restore sends the stored token as the bearer.
        QCOMPARE(header(f.transport.requests.last(), "Authorization"), QByteArray("Bearer dev-token"));
        // The backend's word on the provider is taken in memory.
        QCOMPARE(f.service->currentProvider(), ExternalAuthProvider::google);
    }

    // The signup and login requests hit their own backend routes, and their errors go through the
    // same error parsing.
    void developmentLoginAndSignupEndpoints()
    {
        AuthServiceFixture f;
        f.server.on(QStringLiteral("POST /v1/auth/signup"), 200, authResponse);
        auto signup = start(f.service->signIn(ExternalAuthSignInRequest::developmentSignup(
            QStringLiteral(" A@b.c"), QStringLiteral("ann"), QStringLiteral("pw"))));
        QVERIFY(signup->value().has_value());
        // The signup body keeps the email exactly as given, leading space included, unlike
        // developmentIdentity, which trims it.
        QCOMPARE(JsonFields::dump(*JsonFields::parseObject(f.transport.requests.last().body)),
                 QByteArray(R"({"email":" A@b.c","password":"pw","username":"ann"})"));

        f.server.on(QStringLiteral("POST /v1/auth/login"), 401, R"({"error":"Invalid password"})");
        auto login = start(
            f.service->signIn(ExternalAuthSignInRequest::developmentLogin(QStringLiteral("a"), QStringLiteral("b"))));
        // A 401 whose text contains "Invalid" becomes invalidCredentials.
        QCOMPARE(std::get<AuthError>(login->value().error()), AuthError::of(K::invalidCredentials));
    }

    // A bare legacy value that is not JSON is read as a development token; until a user is loaded,
    // the service is not authenticated.
    void legacyBareTokenIsADevelopmentSession()
    {
        AuthServiceFixture f;
        f.storeLegacy("plain-token");
        QCOMPARE(f.service->authToken(), QStringLiteral("plain-token"));
        QCOMPARE(f.service->currentProvider(), ExternalAuthProvider::developmentMock);
        QVERIFY(!f.service->isAuthenticated());

        // These bytes are not valid UTF-8; after the rebuild below no token is read from them.
        f.storeLegacy(QByteArray("\xff\xfe", 2));
        f.keychain.items.removeFirst();
        f.build();
        QCOMPARE(f.service->authToken(), std::nullopt);
    }

    // A locked keyring answers late: a start goes on meanwhile, and every caller that needs the
    // stored session waits for it rather than finding none.
    void callersWaitForALateKeychain()
    {
        AuthServiceFixture f;
        f.keychain.items.append({ QString(AuthKeychainIdentifiers::service), legacyAccount,
                                  QString(AuthKeychainIdentifiers::accessGroup), "legacy-token" });
        f.keychain.holdAnswers = true;
        f.keychain.calls.clear();
        f.build(true, false);
        // The stored token is not yet known while the keychain read is held.
        QCOMPARE(f.service->authToken(), std::nullopt);

        f.server.on(me, 200, meBody);
        auto restored = start(f.service->restoreSession());
        auto token = start(f.service->validBearerToken());
        QVERIFY(!restored->has_value());
        QVERIFY(!token->has_value());
        // Neither caller sends a request before the keychain has answered.
        QVERIFY(f.transport.requests.isEmpty());

        // The hosted session's item, then the legacy item.
        f.keychain.releaseHeldAnswers();
        // The restore still waits, because the legacy read is still held.
        QVERIFY(!restored->has_value());
        f.keychain.releaseHeldAnswers();
        QCOMPARE(token->value(), QStringLiteral("legacy-token"));
        QCOMPARE(restored->value()->username, QStringLiteral("gina"));
        // Both callers shared the same two reads; none was repeated for the second caller.
        QCOMPARE(f.keychain.calls.size(), 2);
    }

    // When both records exist, the hosted session's token and provider take precedence over the
    // legacy ones.
    void hostedSessionTokenComesFirst()
    {
        AuthServiceFixture f;
        f.keychain.items.append({ QString(AuthKeychainIdentifiers::service), legacyAccount,
                                  QString(AuthKeychainIdentifiers::accessGroup), "legacy-token" });
        f.storeHostedSession(3600);
        QCOMPARE(f.service->authToken(), QStringLiteral("stored-access"));
        QCOMPARE(f.service->currentProvider(), ExternalAuthProvider::google);
    }

    // The Google ID token is exchanged with the hosted service, and the backend user lookup then
    // uses the new access token.
    void googleSignInThroughTheHostedService()
    {
        AuthServiceFixture f;
        f.storeLegacy(R"({"provider":"developmentMock","token":"old"})");
        f.server.on(hostedToken, 200, hostedSession(QStringLiteral("access-1"), QStringLiteral("refresh-1")));
        f.server.on(me, 200, meBody);
        auto result = start(f.service->signIn(
            ExternalAuthSignInRequest::google(QStringLiteral("google-id-token"), std::nullopt, std::nullopt)));
        const AuthSession session = result->value().value();
        QCOMPARE(session.provider, ExternalAuthProvider::google);
        QCOMPARE(session.token, QStringLiteral("access-1"));
        QCOMPARE(session.user.username, QStringLiteral("gina"));
        QCOMPARE(f.server.sent(), (QStringList { hostedToken, me }));
        QCOMPARE(header(f.transport.requests.last(), "Authorization"), QByteArray("Bearer access-1"));
        // Signing in through the hosted service replaces the old development record with the
        // stored session.
        QVERIFY(!f.keychain.value(legacyAccount));
        QVERIFY(f.keychain.value(sessionAccount));
        QCOMPARE(f.service->authToken(), QStringLiteral("access-1"));
    }

    // When the backend rejects the user after a successful hosted exchange, the stored session is
    // removed again.
    void signInUndoneWhenTheBackendRefusesTheUser()
    {
        AuthServiceFixture f;
        f.server.on(hostedToken, 200, hostedSession(QStringLiteral("access-1"), QStringLiteral("refresh-1")));
        f.server.on(me, 401, R"({"error":"rejected","code":"auth_external_identity_rejected"})");
        auto result = start(f.service->signIn(
            ExternalAuthSignInRequest::apple(QStringLiteral("t"), std::nullopt, std::nullopt, std::nullopt)));
        QCOMPARE(std::get<AuthError>(result->value().error()), AuthError::of(K::unauthorized));
        QVERIFY(!f.keychain.value(sessionAccount));
        QCOMPARE(f.service->authToken(), std::nullopt);
    }

    // Errors from the hosted service reach the caller as HostedAuthFailure with their description
    // intact, not converted to AuthError.
    void hostedRefusalPassesThroughUnchanged()
    {
        AuthServiceFixture f;
        f.server.on(hostedToken, 400, R"({"error_description":"Bad ID token"})");
        auto result = start(
            f.service->signIn(ExternalAuthSignInRequest::google(QStringLiteral("t"), std::nullopt, std::nullopt)));
        QCOMPARE(std::get<HostedAuthFailure>(result->value().error()).description, QStringLiteral("Bad ID token"));
    }

    // A negative expiresIn stores an already expired token, which forces a refresh; status -1
    // means a network failure and 0 means no failure.
    void restoreOfAHostedSession_data()
    {
        QTest::addColumn<int>("expiresIn");
        QTest::addColumn<QString>("failingRoute");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<bool>("sessionKept");

        // Only a revoked refresh token or a backend "session expired" clears the stored session;
        // network failures and outages keep it for a later try.
        QTest::newRow("fresh token") << 3600 << QString() << 0 << QByteArray() << true << true;
        QTest::newRow("expired token is refreshed") << -5 << QString() << 0 << QByteArray() << true << true;
        QTest::newRow("revoked refresh token clears everything")
            << -5 << hostedRefresh << 400 << QByteArray(R"({"error_description":"Refresh Token Not Found"})") << false
            << false;
        QTest::newRow("network down keeps the session") << -5 << hostedRefresh << -1 << QByteArray() << false << true;
        QTest::newRow("hosted outage keeps the session") << -5 << hostedRefresh << 503 << QByteArray() << false << true;
        QTest::newRow("backend says the session expired")
            << 3600 << me << 401 << QByteArray(R"({"error":"x","code":"auth_session_expired"})") << false << false;
        QTest::newRow("backend outage keeps the session") << 3600 << me << 502 << QByteArray() << false << true;
    }

    void restoreOfAHostedSession()
    {
        QFETCH(int, expiresIn);
        QFETCH(QString, failingRoute);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, restored);
        QFETCH(bool, sessionKept);

        AuthServiceFixture f;
        f.storeHostedSession(expiresIn);
        // Routes that are not made to fail answer normally; a refresh returns "refreshed" and
        // "refresh-2".
        if (failingRoute != hostedRefresh) {
            f.server.on(hostedRefresh, 200, hostedSession(QStringLiteral("refreshed"), QStringLiteral("refresh-2")));
        }
        if (failingRoute != me) {
            f.server.on(me, 200, meBody);
        }
        if (status < 0) {
            f.server.failOn(failingRoute, TransportError::Kind::notConnectedToInternet);
            f.server.failOn(failingRoute, TransportError::Kind::notConnectedToInternet);
        } else if (status > 0) {
            f.server.on(failingRoute, status, body);
            f.server.on(failingRoute, status, body);
        }

        auto user = start(f.service->restoreSession());
        // Lets the back-off waits of any retried request pass.
        f.finishWaits();
        QVERIFY(user->has_value());
        QCOMPARE(user->value().has_value(), restored);
        QCOMPARE(f.service->isAuthenticated(), restored);
        QCOMPARE(f.keychain.value(sessionAccount).has_value(), sessionKept);
        QCOMPARE(f.service->authToken().has_value(), sessionKept);
        if (restored) {
            // A fresh token is used as stored; an expired one is replaced by the refreshed token
            // before the user lookup.
            QCOMPARE(header(f.transport.requests.last(), "Authorization"),
                     "Bearer " + QByteArray(expiresIn > 0 ? "stored-access" : "refreshed"));
        }
    }

    // With nothing stored, restore yields no user rather than an error, the bearer lookup reports
    // notAuthenticated, and logout succeeds, all without a request.
    void nothingStoredMeansNoRequest()
    {
        AuthServiceFixture f;
        auto user = start(f.service->restoreSession());
        QCOMPARE(user->value(), std::nullopt);
        auto token = start(f.service->validBearerToken());
        QCOMPARE(token->value().error(), AuthError::of(K::notAuthenticated));
        auto done = start(f.service->logout());
        QVERIFY(*done);
        QVERIFY(f.transport.requests.isEmpty());
    }

    // The backend logout is sent before the hosted one, both with the stored access token, and
    // their failures do not stop local cleanup.
    void logoutEndsBothSessionsWhateverTheAnswers()
    {
        AuthServiceFixture f;
        f.storeHostedSession(3600);
        f.keychain.items.append({ QString(AuthKeychainIdentifiers::service), legacyAccount,
                                  QString(AuthKeychainIdentifiers::accessGroup), "legacy" });
        f.server.on(backendLogout, 500, {});
        f.server.failOn(hostedLogout, TransportError::Kind::timedOut);
        auto done = start(f.service->logout());
        QVERIFY(*done);
        QCOMPARE(f.server.sent(), (QStringList { backendLogout, hostedLogout }));
        QCOMPARE(header(f.transport.requests.first(), "Authorization"), QByteArray("Bearer stored-access"));
        // Both the hosted session and the legacy record are removed.
        QVERIFY(f.keychain.items.isEmpty());
        QCOMPARE(f.service->authToken(), std::nullopt);
        QVERIFY(!f.service->currentUser());
    }

    // false builds the fixture without a hosted-service configuration.
    void unconfiguredHostedServiceStillServesDevelopment()
    {
        AuthServiceFixture f(false);
        auto google = start(
            f.service->signIn(ExternalAuthSignInRequest::google(QStringLiteral("t"), std::nullopt, std::nullopt)));
        // A hosted provider fails at once with a configuration error that names the provider.
        QCOMPARE(std::get<AuthError>(google->value().error()),
                 AuthError::missingExternalAuthConfiguration(ExternalAuthProvider::google));
        f.server.on(external, 200, authResponse);
        auto dev = start(
            f.service->signIn(ExternalAuthSignInRequest::developmentLocal(QStringLiteral("d@x"), QStringLiteral("d"))));
        QVERIFY(dev->value().has_value());
    }

    // The first keychain call succeeds and the second reports notAvailable.
    void failingKeychainFailsTheDevelopmentSignIn()
    {
        AuthServiceFixture f;
        f.server.on(external, 200, authResponse);
        f.keychain.queuedStatuses = { KeychainStatus::success, KeychainStatus::notAvailable };
        auto result = start(
            f.service->signIn(ExternalAuthSignInRequest::developmentLocal(QStringLiteral("d@x"), QStringLiteral("d"))));
        // The failed save turns the whole sign-in into a keychain error, and the message carries
        // the status number.
        QCOMPARE(std::get<AuthError>(result->value().error()),
                 AuthError::keychainError(QStringLiteral("Failed to save token: -25291")));
        // No token is kept after the failed save.
        QCOMPARE(f.service->authToken(), std::nullopt);
    }
};

// Supplies a main() that runs these tests without a GUI.
QTEST_GUILESS_MAIN(tst_AuthService)
#include "tst_AuthService.moc"
