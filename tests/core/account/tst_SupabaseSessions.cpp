/*
 * Tests the hosted sign-in client and the provider session manager against a fake HTTP transport,
 * a fake keychain and a fake clock. Each test builds a Fixture and may seed the keychain with a
 * stored session. It then builds a client or manager that reads that storage first, queues a
 * scripted reply, and runs the call through start, whose result stays empty until the task
 * finishes. The client and manager go through one SharedAuthKeychain, so building a second client
 * shows what the first one kept. Time moves only on scheduler.advance, so delayed replies let
 * tests act while a request is still in flight.
 */
#include "AccountTestSupport.h"
#include "ScriptedAuthServer.h"

#include "FakeHttpTransport.h"
#include "FakeKeychain.h"
#include "FakeScheduler.h"

#include "core/account/AuthRequestRunner.h"
#include "core/account/JsonFields.h"
#include "core/account/NoopExternalProviderSessionManager.h"
#include "core/account/SupabaseAuthClient.h"
#include "core/account/SupabaseProviderSessionManager.h"

#include <QTest>

using namespace kavel;
using namespace kavel::testing;
using namespace std::chrono_literals;

namespace {

// Used both to configure clients and managers and as the expected apikey and bearer values in the
// request checks.
const QString anonKey = QStringLiteral("anon-key");
// Every expected endpoint URL in these tests is built from this base.
const QUrl projectURL(QStringLiteral("https://project.example"));

// Builds a token-endpoint reply. A negative expiresIn gives a session that is already expired when
// decoded. appMetadata and identities are pasted in as raw JSON text, so they must be valid JSON.
// For example, sessionJson("a", "r") gives expires_in 3600 and app_metadata {"provider":"google"}.
QByteArray sessionJson(const QString &access, const QString &refresh, int expiresIn = 3600,
                       const char *appMetadata = R"({"provider":"google"})", const char *identities = "[]")
{
    // QString::arg fills the lowest-numbered placeholder left, so the chain order matters: the
    // first call fills %1 and %2, the second fills %3 and the last fills %4 and %5.
    return QStringLiteral(
               R"({"access_token":"%1","refresh_token":"%2","token_type":"bearer","expires_in":%3,)"
               R"("user":{"id":"uid","email":"a@b.c","user_metadata":{},"app_metadata":%4,"identities":%5}})")
        .arg(access, refresh)
        .arg(expiresIn)
        .arg(QString::fromUtf8(appMetadata), QString::fromUtf8(identities))
        .toUtf8();
}

// The body with its members in name order.
QByteArray body(const HttpRequest &request)
{
    // An unparseable body falls back to a default nlohmann::json, so the comparison fails instead
    // of dereferencing an empty optional.
    return JsonFields::dump(JsonFields::parseObject(request.body).value_or(nlohmann::json()));
}

} // namespace

// Members are built in declaration order, which the code needs: the transport takes the
// scheduler's address, and sharedKeychain wraps keychain.
struct Fixture
{
    FakeScheduler scheduler;
    FakeHttpTransport transport { &scheduler };
    FakeKeychain keychain;
    // The client, the manager and storeSession all use this one wrapper, so a session written by
    // any of them is read back by a new client or manager.
    SharedAuthKeychain sharedKeychain { keychain, QStringLiteral("app.test.auth"), QStringLiteral("group.test") };

    // Each has read what the keychain holds, as at a start.
    std::unique_ptr<SupabaseAuthClient> client()
    {
        // Each call makes a new client over the same storage, which is how the tests check what a
        // sign-in or refresh persisted.
        auto client = std::make_unique<SupabaseAuthClient>(projectURL, anonKey, SharedAuthLocalStorage(sharedKeychain),
                                                           transport, scheduler);
        completed(client->loadStoredSession());
        return client;
    }
    // Either part of the configuration can be passed as nullopt to build a manager that lacks a
    // URL or a key. The defaults give a complete one.
    SupabaseProviderSessionManager manager(std::optional<QUrl> url = projectURL, std::optional<QString> key = anonKey)
    {
        SupabaseProviderSessionManager manager({ url, key }, sharedKeychain, transport, scheduler);
        completed(manager.loadStoredSession());
        return manager;
    }
    // A stored session as an earlier sign-in left it.
    void storeSession(const QByteArray &json)
    {
        // Decoding with the fake clock's now makes expiresAt equal to now plus expires_in, so with
        // expiresIn -10 the stored session is already ten seconds past expiry.
        auto session = SupabaseAuthClient::decodeSession(json, scheduler.now());
        QVERIFY(session);
        // Stored under the same key the client loads from, which the keychain checks elsewhere in
        // this file see as "supabase-session".
        QVERIFY(completed(sharedKeychain.store(SupabaseAuthClient::encodeSession(*session),
                                               QString(SupabaseAuthClient::sessionStorageKey))));
    }
};

class tst_SupabaseSessions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signInExchangesTheIdentityTokenAndKeepsTheSession()
    {
        Fixture f;
        auto client = f.client();
        // The reply must be queued before the call starts. The transport answers requests with
        // what it was given.
        f.transport.respond(200, sessionJson(QStringLiteral("access-1"), QStringLiteral("refresh-1")));
        auto result
            = start(client->signInWithIdToken(QStringLiteral("google"), QStringLiteral("id-token"), std::nullopt));
        QCOMPARE(result->value().value().accessToken, QStringLiteral("access-1"));

        const HttpRequest &request = f.transport.requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        // An identity-token sign-in posts to the token endpoint with grant_type=id_token.
        QCOMPARE(request.url, QUrl(QStringLiteral("https://project.example/auth/v1/token?grant_type=id_token")));
        QCOMPARE(header(request, "apikey"), anonKey.toUtf8());
        // With no session yet, the anon key is sent both as apikey and as the bearer token.
        QCOMPARE(header(request, "Authorization"), "Bearer " + anonKey.toUtf8());
        // A nullopt nonce leaves the field out of the body entirely. Compare the rejected-token
        // test, where "n" is sent.
        QCOMPARE(body(request), QByteArray(R"({"id_token":"id-token","provider":"google"})"));

        QVERIFY(f.keychain.value(QStringLiteral("supabase-session")));
        // A fresh client sees the session only through the keychain, so this checks persistence
        // rather than memory.
        const auto reloaded = f.client()->currentSession();
        QVERIFY(reloaded);
        QCOMPARE(reloaded->accessToken, QStringLiteral("access-1"));
        QCOMPARE(reloaded->refreshToken, QStringLiteral("refresh-1"));
        // The clock has not moved since sign-in, so expiresAt is exactly now plus the 3600 seconds
        // in the reply.
        QCOMPARE(reloaded->expiresAt, f.scheduler.now().addSecs(3600));
        QCOMPARE(JsonFields::dump(reloaded->appMetadata), QByteArray(R"({"provider":"google"})"));
    }

    void rejectedIdTokenKeepsNothing()
    {
        Fixture f;
        auto client = f.client();
        // A 400 reply maps to the rejected kind, and its error_description becomes the failure
        // description.
        f.transport.respond(400, R"({"error":"invalid_request","error_description":"Bad ID token"})");
        auto result
            = start(client->signInWithIdToken(QStringLiteral("apple"), QStringLiteral("x"), QStringLiteral("n")));
        QCOMPARE(result->value().error().kind, HostedAuthFailure::Kind::rejected);
        QCOMPARE(result->value().error().description, QStringLiteral("Bad ID token"));
        QCOMPARE(body(f.transport.requests.first()), QByteArray(R"({"id_token":"x","nonce":"n","provider":"apple"})"));
        QVERIFY(!client->currentSession());
        // Neither memory nor the keychain keep anything from a failed sign-in.
        QVERIFY(f.keychain.items.isEmpty());
    }

    void signInThatCannotBeKeptLeavesNoSession()
    {
        Fixture f;
        auto client = f.client();
        // Storing into the access group fails, while the server still accepts the token.
        f.keychain.accessGroupStatus = KeychainStatus::notAvailable;
        f.transport.respond(200, sessionJson(QStringLiteral("access-1"), QStringLiteral("refresh-1")));
        auto result = start(client->signInWithIdToken(QStringLiteral("google"), QStringLiteral("t"), std::nullopt));
        // The sign-in is reported as failed, not successful, when the session cannot be saved.
        QCOMPARE(result->value().error().kind, HostedAuthFailure::Kind::storage);
        QCOMPARE(result->value().error().description, QStringLiteral("Keychain error: Failed to save token: -25291"));
        // The accepted session is not held in memory either, so memory and keychain agree.
        QVERIFY(!client->currentSession());
    }

    void validSessionRefreshesOnlyNearExpiry_data()
    {
        QTest::addColumn<int>("expiresIn");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("fresh") << 3600 << false;
        QTest::newRow("about to expire") << 30 << true;
        QTest::newRow("expired") << -10 << true;
    }

    void validSessionRefreshesOnlyNearExpiry()
    {
        QFETCH(int, expiresIn);
        QFETCH(bool, refreshes);
        Fixture f;
        f.storeSession(sessionJson(QStringLiteral("old"), QStringLiteral("refresh-1"), expiresIn));
        auto client = f.client();
        // The reply is queued in every row. In the "fresh" row it is never taken, so the request
        // count stays 0.
        f.transport.respond(200, sessionJson(QStringLiteral("new"), QStringLiteral("refresh-2")));

        auto result = start(client->validSession());
        QCOMPARE(result->value().value().accessToken, refreshes ? QStringLiteral("new") : QStringLiteral("old"));
        QCOMPARE(f.transport.requests.size(), refreshes ? 1 : 0);
        // Handing out the session leaves the one held intact.
        QCOMPARE(client->currentSession()->accessToken, result->value()->accessToken);
        if (refreshes) {
            const HttpRequest &request = f.transport.requests.first();
            QCOMPARE(request.url,
                     QUrl(QStringLiteral("https://project.example/auth/v1/token?grant_type=refresh_token")));
            // The refresh sends the stored refresh token, not the expired access token.
            QCOMPARE(body(request), QByteArray(R"({"refresh_token":"refresh-1"})"));
            // The rotated refresh token from the reply is what a new client loads.
            QCOMPARE(f.client()->currentSession()->refreshToken, QStringLiteral("refresh-2"));
        }
    }

    void revokedRefreshTokenForgetsTheSession()
    {
        Fixture f;
        f.storeSession(sessionJson(QStringLiteral("old"), QStringLiteral("refresh-1"), -10));
        auto client = f.client();
        // invalid_grant means the refresh token is no longer accepted, unlike the transport and
        // 5xx failures in the next test.
        f.transport.respond(400, R"({"error":"invalid_grant","error_description":"Refresh Token Not Found"})");

        auto result = start(client->validSession());
        const HostedAuthFailure failure = result->value().error();
        QCOMPARE(failure.kind, HostedAuthFailure::Kind::rejected);
        // Normalised, this rejection becomes unauthorized, which is what a restore reports when
        // the user must sign in again.
        QCOMPARE(AuthRequestRunner::normalizeProviderSessionRestoreError(failure),
                 AuthError::of(AuthError::Kind::unauthorized));
        QVERIFY(!client->currentSession());
        // A refused refresh token drops the session from both memory and keychain.
        QVERIFY(f.keychain.items.isEmpty());
    }

    void unreachableServiceKeepsTheSession_data()
    {
        QTest::addColumn<bool>("transportFails");
        QTest::newRow("network down") << true;
        QTest::newRow("server error") << false;
    }

    // A network failure or a 502 is treated as temporary. The expired session stays in memory and
    // in the keychain, so a later retry can still use refresh-1.
    void unreachableServiceKeepsTheSession()
    {
        QFETCH(bool, transportFails);
        Fixture f;
        f.storeSession(sessionJson(QStringLiteral("old"), QStringLiteral("refresh-1"), -10));
        auto client = f.client();
        if (transportFails) {
            f.transport.fail(TransportError::Kind::notConnectedToInternet);
        } else {
            f.transport.respond(502, "bad gateway");
        }

        auto result = start(client->validSession());
        // Both failure causes normalise to an error that is retryable and does not ask for a new
        // sign-in.
        const AuthError error = AuthRequestRunner::normalizeProviderSessionRestoreError(result->value().error());
        QVERIFY(!error.requiresReauthentication());
        QVERIFY(error.isRetryable());
        QCOMPARE(client->currentSession()->refreshToken, QStringLiteral("refresh-1"));
        QVERIFY(f.keychain.value(QStringLiteral("supabase-session")));
    }

    // A refresh token is single-use, so callers that arrive during a refresh share its outcome.
    void concurrentCallersShareOneRefresh()
    {
        Fixture f;
        f.storeSession(sessionJson(QStringLiteral("old"), QStringLiteral("refresh-1"), -10));
        auto client = f.client();
        // The reply is held back 100ms on the fake clock, so the second call starts while the
        // first refresh is still in flight.
        f.transport.respond(200, sessionJson(QStringLiteral("new"), QStringLiteral("refresh-2")), 100ms);

        auto first = start(client->validSession());
        auto second = start(client->validSession());
        // Neither call has finished before the clock moves.
        QVERIFY(!first->has_value() && !second->has_value());
        f.scheduler.advance(100ms);
        QCOMPARE(first->value().value().accessToken, QStringLiteral("new"));
        QCOMPARE(second->value().value().accessToken, QStringLiteral("new"));
        // Only one token request went out, so the second caller was given the first caller's
        // refresh.
        QCOMPARE(f.transport.requests.size(), 1);
    }

    void signOutEndsEverySessionAndForgetsIt()
    {
        Fixture f;
        f.storeSession(sessionJson(QStringLiteral("access-1"), QStringLiteral("refresh-1")));
        auto client = f.client();
        // A 204 with an empty body counts as success.
        f.transport.respond(204, {});
        auto result = start(client->signOut());
        QVERIFY(result->value().has_value());
        const HttpRequest &request = f.transport.requests.first();
        // scope=global asks the server to end every session of the user, not only this one.
        QCOMPARE(request.url, QUrl(QStringLiteral("https://project.example/auth/v1/logout?scope=global")));
        // Sign-out authorises with the session's access token, whereas sign-in used the anon key.
        QCOMPARE(header(request, "Authorization"), QByteArray("Bearer access-1"));
        QCOMPARE(header(request, "apikey"), anonKey.toUtf8());
        QVERIFY(!client->currentSession());
        QVERIFY(f.keychain.items.isEmpty());
    }

    void providerResolution_data()
    {
        QTest::addColumn<QByteArray>("appMetadata");
        QTest::addColumn<QByteArray>("identities");
        QTest::addColumn<QString>("provider");
        QTest::newRow("metadata wins over identities")
            << QByteArray(R"({"provider":"google"})") << QByteArray(R"([{"provider":"apple"}])") << "google";
        QTest::newRow("unknown metadata falls through")
            << QByteArray(R"({"provider":"email"})") << QByteArray(R"([{"provider":"email"},{"provider":"apple"}])")
            << "apple";
        QTest::newRow("metadata that is not text is ignored")
            << QByteArray(R"({"provider":{"name":"google"}})") << QByteArray(R"([{"provider":"google"}])") << "google";
        QTest::newRow("numeric metadata, no identities") << QByteArray(R"({"provider":1})") << QByteArray("[]") << "";
        QTest::newRow("case matters") << QByteArray(R"({"provider":"Google"})") << QByteArray("[]") << "";
    }

    void providerResolution()
    {
        QFETCH(QByteArray, appMetadata);
        QFETCH(QByteArray, identities);
        QFETCH(QString, provider);
        // The current real time is used because expiry plays no part in provider resolution.
        const auto session
            = SupabaseAuthClient::decodeSession(sessionJson(QStringLiteral("a"), QStringLiteral("r"), 3600,
                                                            appMetadata.constData(), identities.constData()),
                                                QDateTime::currentDateTimeUtc());
        const auto resolved = SupabaseProviderSessionManager::resolveProvider(*session);
        // A missing provider becomes an empty string, so one column covers both outcomes.
        QCOMPARE(resolved ? ExternalAuthProviders::rawValue(*resolved) : QString(), provider);
    }

    void managerSignInAndRestore()
    {
        Fixture f;
        auto manager = f.manager();
        QVERIFY(!manager.hasSession());
        // The app_metadata is empty and the identities list is empty, so nothing in the session
        // names a provider.
        f.transport.respond(200, sessionJson(QStringLiteral("access-1"), QStringLiteral("r"), 3600, "{}"));
        auto signedIn = start(manager.signIn(ExternalAuthSignInRequest::apple(
            QStringLiteral("idt"), QStringLiteral("code"), std::nullopt, std::nullopt)));
        // No provider in the session: the request's provider stands.
        QCOMPARE(signedIn->value().value(),
                 (ProviderAuthSession { ExternalAuthProvider::apple, QStringLiteral("access-1") }));
        QVERIFY(manager.hasSession());
        QCOMPARE(manager.currentAccessToken(), QStringLiteral("access-1"));
        // currentProvider comes only from the stored session, so it stays empty even though the
        // sign-in reported apple.
        QCOMPARE(manager.currentProvider(), std::nullopt);

        // A restore needs a provider it can name.
        auto restored = start(manager.restoreSession());
        // Without a nameable provider, a restore fails as invalidResponse and does not fall back
        // to the one used at sign-in.
        QCOMPARE(std::get<AuthError>(restored->value().error()), AuthError::of(AuthError::Kind::invalidResponse));
    }

    void managerRefusesWhatItCannotSend()
    {
        Fixture f;
        auto manager = f.manager();
        // This request carries no identity token the server could accept, so the manager refuses
        // before any network call. The error names developmentMock.
        auto noToken = start(
            manager.signIn(ExternalAuthSignInRequest::developmentLocal(QStringLiteral("a@b"), QStringLiteral("a"))));
        QCOMPARE(std::get<AuthError>(noToken->value().error()),
                 AuthError::missingProviderCredential(ExternalAuthProvider::developmentMock));
        QVERIFY(f.transport.requests.isEmpty());
    }

    void incompleteConfigurationHoldsNoClient_data()
    {
        QTest::addColumn<bool>("hasURL");
        QTest::newRow("no URL") << false;
        QTest::newRow("no key") << true;
    }

    void incompleteConfigurationHoldsNoClient()
    {
        QFETCH(bool, hasURL);
        Fixture f;
        f.storeSession(sessionJson(QStringLiteral("a"), QStringLiteral("r")));
        // A stored session is in the keychain, yet with a missing URL or key the manager loads
        // nothing from it.
        auto manager = hasURL ? f.manager(projectURL, std::nullopt) : f.manager(std::nullopt, anonKey);
        QVERIFY(!manager.hasSession());
        QCOMPARE(manager.currentAccessToken(), std::nullopt);
        auto signIn
            = start(manager.signIn(ExternalAuthSignInRequest::google(QStringLiteral("t"), std::nullopt, std::nullopt)));
        // Sign-in reports missing configuration for the provider that was asked for, and restore
        // reports notAuthenticated. These are the same answers the no-op manager gives.
        QCOMPARE(std::get<AuthError>(signIn->value().error()),
                 AuthError::missingExternalAuthConfiguration(ExternalAuthProvider::google));
        auto restore = start(manager.restoreSession());
        QCOMPARE(std::get<AuthError>(restore->value().error()), AuthError::of(AuthError::Kind::notAuthenticated));
    }

    void clearLocalSessionForgetsMemoryAndKeychain()
    {
        Fixture f;
        f.storeSession(sessionJson(QStringLiteral("a"), QStringLiteral("r")));
        auto manager = f.manager();
        QVERIFY(manager.hasSession());
        // Clearing runs synchronously and needs no clock advance or reply.
        manager.clearLocalSession();
        QVERIFY(!manager.hasSession());
        QVERIFY(f.keychain.items.isEmpty());
    }

    // A refresh that answers after the session was cleared must not bring it back.
    void clearedSessionStaysClearedWhenALateRefreshAnswers()
    {
        Fixture f;
        f.storeSession(sessionJson(QStringLiteral("old"), QStringLiteral("refresh-1"), -10));
        auto manager = f.manager();
        // The refresh reply is held back 100ms so that clearLocalSession runs while it is in
        // flight.
        f.transport.respond(200, sessionJson(QStringLiteral("new"), QStringLiteral("refresh-2")), 100ms);
        auto restore = start(manager.restoreSession());
        manager.clearLocalSession();
        f.scheduler.advance(100ms);
        // The caller that started the restore still gets the refreshed session.
        QCOMPARE(restore->value()->accessToken, QStringLiteral("new"));
        // The late reply does not bring the session back into memory or the keychain.
        QVERIFY(!manager.hasSession());
        QVERIFY(f.keychain.items.isEmpty());
    }

    void noopManagerRefusesEverything()
    {
        // Needs no fixture: this manager holds no transport or storage.
        NoopExternalProviderSessionManager noop;
        auto refused
            = start(noop.signIn(ExternalAuthSignInRequest::google(QStringLiteral("t"), std::nullopt, std::nullopt)));
        QCOMPARE(std::get<AuthError>(refused->value().error()),
                 AuthError::missingExternalAuthConfiguration(ExternalAuthProvider::google));
        auto restore = start(noop.restoreSession());
        QCOMPARE(std::get<AuthError>(restore->value().error()), AuthError::of(AuthError::Kind::notAuthenticated));
        QVERIFY(!noop.hasSession());
        QCOMPARE(noop.currentAccessToken(), std::nullopt);
    }
};

// The runner needs no GUI application. The moc include is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_SupabaseSessions)
#include "tst_SupabaseSessions.moc"
