// The application's own decoders and hosted sign-in client against the development backend.

#include "DevServerHarness.h"
#include "FakeKeychain.h"
#include "FakeScheduler.h"
#include "NetworkTransport.h"

#include "core/account/APIErrorResponse.h"
#include "core/account/AuthModels.h"
#include "core/account/SharedAuthKeychain.h"
#include "core/account/SharedAuthLocalStorage.h"
#include "core/account/SupabaseAuthClient.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const QDateTime start(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);

} // namespace

class DevServerClientTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void developmentSignInBodiesDecode()
    {
        DevServerHarness harness;
        const HttpResult signup
            = harness.post(QStringLiteral("/api/auth/signup"),
                           { { "email", "d@example.se" }, { "username", "d" }, { "password", "correct horse" } });
        // The test expects createdAt to equal start, although this test never pins the harness
        // clock.
        const auto signedUp = AuthResponse::fromJsonValue(signup.json, start);
        QVERIFY2(signedUp.has_value(), signedUp ? "" : qPrintable(signedUp.error()));
        QCOMPARE(signedUp->user.email, QStringLiteral("d@example.se"));
        QCOMPARE(signedUp->user.createdAt, start);

        const auto login
            = AuthResponse::fromJsonValue(harness
                                              .post(QStringLiteral("/api/auth/login"),
                                                    { { "email", "d@example.se" }, { "password", "correct horse" } })
                                              .json,
                                          start);
        QVERIFY(login.has_value());
        const auto me = AuthenticatedUserResponse::fromJsonValue(
            harness.get(QStringLiteral("/api/auth/me"), login->token).json, start);
        QVERIFY(me.has_value());
        QCOMPARE(me->user, signedUp->user);
        QCOMPARE(me->authProvider, std::optional<QString>(QStringLiteral("developmentMock")));
    }

    void errorBodiesDecode_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("details");
        QTest::newRow("missing members") << QStringLiteral("/api/auth/signup") << QByteArray("{}")
                                         << QStringLiteral("invalid_request") << 3;
        // A taken e-mail is answered with error text only, with no code and no details, so the row
        // expects an empty code.
        QTest::newRow("taken e-mail") << QStringLiteral(
            "/api/auth/signup") << QByteArray(R"({"email":"d@example.se","username":"x","password":"correct horse"})")
                                      << QString() << 0;
        // Logout with no body and no bearer is refused for the missing token.
        QTest::newRow("missing bearer") << QStringLiteral("/api/auth/logout") << QByteArray()
                                        << QStringLiteral("auth_missing_bearer_token") << 0;
    }

    void errorBodiesDecode()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(int, details);
        DevServerHarness harness;
        // The account created here is what makes the taken e-mail row conflict.
        QVERIFY(!harness.signUp(QStringLiteral("d@example.se"), QStringLiteral("d")).isEmpty());
        const HttpResult result = harness.postRaw(path, body, { { "Content-Type", "application/json" } });
        // One decoder must read every refusal shape, with or without code and details.
        const auto decoded = APIErrorResponse::fromJsonValue(result.json, start);
        QVERIFY(decoded.has_value());
        QVERIFY(!decoded->error.isEmpty());
        // An absent code and absent details become an empty string and an empty list, matching the
        // rows that expect neither.
        QCOMPARE(decoded->code.value_or(QString()), code);
        QCOMPARE(decoded->details.value_or(QStringList()).size(), details);
    }

    void hostedClientSignsInRefreshesAndSignsOut()
    {
        // Hosted access tokens last 600 seconds here, which sets expiresAt and decides when the
        // refresh below is due.
        DevServerHarness harness(
            [](devserver::DevServerConfig &config) { config.hostedAccessTokenLifetimeSeconds = 600; });
        // The server clock and the client's scheduler both begin at start, so both sides agree on
        // when the session expires.
        harness.clock().pin(start);
        FakeScheduler scheduler(start);
        FakeKeychain keychain;
        SharedAuthKeychain sharedKeychain(keychain, QStringLiteral("app.test.auth"), QStringLiteral("group.test"));
        NetworkTransport transport;
        SupabaseAuthClient client(harness.url(QStringLiteral("/hosted")), QStringLiteral("development-anon-key"),
                                  SharedAuthLocalStorage(sharedKeychain), transport, scheduler);

        // The hosted side issues the identity token that the client then exchanges for a session.
        const QString idToken
            = harness.server().hosted().issueIdentityToken(QStringLiteral("google"), QStringLiteral("google-sub-1"),
                                                           QStringLiteral("lee@example.com"), QStringLiteral("Lee"));
        // waitFor runs the coroutine to completion before the test continues.
        const auto session = QCoro::waitFor(client.signInWithIdToken(QStringLiteral("google"), idToken, std::nullopt));
        QVERIFY2(session.has_value(), session ? "" : qPrintable(session.error().description));
        QCOMPARE(session->email, QStringLiteral("lee@example.com"));
        QCOMPARE(session->expiresAt, start.addSecs(600));
        QCOMPARE(text(session->appMetadata["provider"]), QStringLiteral("google"));
        QCOMPARE(session->identityProviders, QStringList { QStringLiteral("google") });
        // The hosted access token is accepted directly as a backend bearer token and reports the
        // provider it came from.
        const auto me = AuthenticatedUserResponse::fromJsonValue(
            harness.get(QStringLiteral("/api/auth/me"), session->accessToken).json, start);
        QVERIFY(me.has_value());
        QCOMPARE(me->authProvider, std::optional<QString>(QStringLiteral("google")));

        // Past its expiry the client refreshes, and the backend takes the new token.
        harness.clock().advance(601'000);
        // Both clocks move 601 seconds, one past the 600-second lifetime; moving only one would
        // leave client and server disagreeing about expiry.
        scheduler.advance(601s);
        const auto refreshed = QCoro::waitFor(client.validSession());
        QVERIFY2(refreshed.has_value(), refreshed ? "" : qPrintable(refreshed.error().description));
        QVERIFY(refreshed->accessToken != session->accessToken);
        // A refresh rotates both the access token and the refresh token.
        QVERIFY(refreshed->refreshToken != session->refreshToken);
        QCOMPARE(harness.get(QStringLiteral("/api/auth/me"), refreshed->accessToken).status, 200);

        // Signing out must revoke the refreshed access token on the server and clear the client's
        // current session.
        const auto signedOut = QCoro::waitFor(client.signOut());
        QVERIFY(signedOut.has_value());
        const HttpResult after = harness.get(QStringLiteral("/api/auth/me"), refreshed->accessToken);
        QCOMPARE(after.status, 401);
        QCOMPARE(APIErrorResponse::fromJsonValue(after.json, start)->code,
                 std::optional<QString>(QStringLiteral("auth_invalid_token")));
        QVERIFY(!client.currentSession().has_value());
    }
};

QTEST_GUILESS_MAIN(DevServerClientTest)
#include "tst_devserver_client.moc"
