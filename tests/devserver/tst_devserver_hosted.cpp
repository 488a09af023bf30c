/*
 * Tests the development server's hosted auth emulation. An identity provider under /hosted/idp
 * issues identity tokens, either directly or through an authorization-code flow with PKCE. An auth
 * service under /hosted/auth/v1 exchanges those tokens for sessions, rotates refresh tokens,
 * expires tokens and handles logout. The helpers build on each other: identityToken gets a
 * provider token, tokenCall posts a grant with the anon key, signIn joins the two, and refresh
 * trades in a refresh token. Expiry is tested by advancing the harness clock rather than waiting.
 */
#include "DevServerHarness.h"

#include "core/account/SupabaseAuthClient.h"

#include <QCryptographicHash>
#include <QTest>
#include <QUrlQuery>

using namespace kavel::testing;
using nlohmann::json;

namespace {

// Default headers for each token call. The apikey must stay second, because refusals replaces
// headers[1] to send a wrong key.
const QList<QPair<QByteArray, QByteArray>> jsonWithKey { { "Content-Type", "application/json" },
                                                         { "apikey", "development-anon-key" } };

// The two tokens from one token answer; a field is empty when the answer lacked it.
struct HostedSession
{
    QString accessToken;
    QString refreshToken;
};

// Gives an empty string for a non-object or a missing key, so error answers can be read and
// compared the same way as successful ones.
QString member(const json &object, const char *key)
{
    return object.is_object() && object.contains(key) ? text(object[key]) : QString();
}

} // namespace

class DevServerHostedTest : public QObject
{
    Q_OBJECT

private:
    // The email is mixed case on purpose; the sign-in test expects it lower-cased.
    QString identityToken(DevServerHarness &harness, const char *provider = "google")
    {
        const HttpResult issued
            = harness.post(QStringLiteral("/hosted/idp/token"),
                           { { "provider", provider }, { "email", "Mira@Example.com" }, { "name", "Mira" } });
        return member(issued.json, "id_token");
    }

    // The grant goes in the query string as grant_type, and the body is sent as serialized JSON.
    HttpResult tokenCall(DevServerHarness &harness, const char *grant, const json &body,
                         const QList<QPair<QByteArray, QByteArray>> &headers = jsonWithKey)
    {
        return harness.postRaw(QStringLiteral("/hosted/auth/v1/token?grant_type=") + QLatin1StringView(grant),
                               QByteArray::fromStdString(body.dump()), headers);
    }

    HostedSession signIn(DevServerHarness &harness)
    {
        const HttpResult session = tokenCall(
            harness, "id_token", { { "provider", "google" }, { "id_token", identityToken(harness).toStdString() } });
        return { member(session.json, "access_token"), member(session.json, "refresh_token") };
    }

    // When an answer pointer is given, the full result is copied out so the caller can check
    // status and error fields.
    HostedSession refresh(DevServerHarness &harness, const QString &refreshToken, HttpResult *answer = nullptr)
    {
        const HttpResult result
            = tokenCall(harness, "refresh_token", { { "refresh_token", refreshToken.toStdString() } });
        if (answer) {
            *answer = result;
        }
        return { member(result.json, "access_token"), member(result.json, "refresh_token") };
    }

private Q_SLOTS:
    // The session is decoded as the client would decode it, using the harness clock, so expiresAt
    // must equal now plus the configured access lifetime exactly.
    void signInGivesASessionTheBackendAccepts()
    {
        DevServerHarness harness;
        const HttpResult session = tokenCall(
            harness, "id_token", { { "provider", "google" }, { "id_token", identityToken(harness).toStdString() } });
        QCOMPARE(session.status, 200);
        const auto decoded = kavel::SupabaseAuthClient::decodeSession(session.body, harness.clock().now());
        QVERIFY(decoded.has_value());
        QCOMPARE(decoded->email, QStringLiteral("mira@example.com"));
        QCOMPARE(member(decoded->appMetadata, "provider"), QStringLiteral("google"));
        QCOMPARE(member(decoded->userMetadata, "provider"), QStringLiteral("google"));
        QCOMPARE(decoded->identityProviders, QStringList { QStringLiteral("google") });
        const qint64 lifetime = harness.config().hostedAccessTokenLifetimeSeconds;
        QCOMPARE(decoded->expiresAt, harness.clock().now().addSecs(lifetime));
        // Members the client does not read but the hosted service always sends.
        QCOMPARE(member(session.json, "token_type"), QStringLiteral("bearer"));
        QCOMPARE(integer(session.json["expires_in"]), lifetime);

        const QString access = decoded->accessToken;
        const HttpResult me = harness.get(QStringLiteral("/api/auth/me"), access);
        QCOMPARE(me.status, 200);
        QCOMPARE(member(me.json["auth"], "provider"), QStringLiteral("google"));
        QCOMPARE(member(me.json["user"], "id"), decoded->userId);
        // The hosted user endpoint needs both the anon key and the bearer token, and reports the
        // same user id.
        const HttpResult hostedUser
            = httpCall(harness.network, "GET", harness.url(QStringLiteral("/hosted/auth/v1/user")), {},
                       { { "apikey", "development-anon-key" }, { "Authorization", "Bearer " + access.toLatin1() } });
        QCOMPARE(hostedUser.status, 200);
        QCOMPARE(member(hostedUser.json, "id"), decoded->userId);

        // The same identity signs in to the same account.
        const HostedSession second = signIn(harness);
        QCOMPARE(member(harness.get(QStringLiteral("/api/auth/me"), second.accessToken).json["user"], "id"),
                 decoded->userId);
    }

    // Each refresh hands out a new access token and a new refresh token. Replaying a used refresh
    // token fails with invalid_grant and ends the whole session. After that the newer access token
    // gets 401 and the newer refresh token is reported revoked.
    void refreshRotatesAndAReplayEndsTheSession()
    {
        DevServerHarness harness;
        const HostedSession first = signIn(harness);
        const HostedSession second = refresh(harness, first.refreshToken);
        QVERIFY(!second.accessToken.isEmpty());
        QVERIFY(second.refreshToken != first.refreshToken);
        QVERIFY(second.accessToken != first.accessToken);
        QCOMPARE(harness.get(QStringLiteral("/api/auth/me"), second.accessToken).status, 200);

        HttpResult replay;
        refresh(harness, first.refreshToken, &replay);
        QCOMPARE(replay.status, 400);
        QCOMPARE(member(replay.json, "error"), QStringLiteral("invalid_grant"));
        QVERIFY(member(replay.json, "error_description").contains(u"Already Used"));
        QCOMPARE(harness.get(QStringLiteral("/api/auth/me"), second.accessToken).status, 401);
        HttpResult afterReplay;
        refresh(harness, second.refreshToken, &afterReplay);
        QVERIFY(member(afterReplay.json, "error_description").toLower().contains(u"revoked"));
    }

    // The access token lives 60 s and the refresh token 3600 s.
    void accessAndRefreshTokensExpire()
    {
        DevServerHarness harness([](kavel::devserver::DevServerConfig &config) {
            config.hostedAccessTokenLifetimeSeconds = 60;
            config.hostedRefreshTokenLifetimeSeconds = 3600;
        });
        const HostedSession session = signIn(harness);
        // Advancing exactly 60 s already expires the access token, so expiry includes its boundary
        // instant.
        harness.clock().advance(60'000);
        const HttpResult expired = harness.get(QStringLiteral("/api/auth/me"), session.accessToken);
        QCOMPARE(expired.status, 401);
        QCOMPARE(member(expired.json, "code"), QStringLiteral("auth_session_expired"));
        // The refresh token is still valid after the access token expires.
        const HostedSession renewed = refresh(harness, session.refreshToken);
        QCOMPARE(harness.get(QStringLiteral("/api/auth/me"), renewed.accessToken).status, 200);

        // The renewed refresh token was issued at 60 s, and the clock now reads 3660 s: exactly
        // its lifetime, so it is expired.
        harness.clock().advance(3600'000);
        HttpResult late;
        refresh(harness, renewed.refreshToken, &late);
        QCOMPARE(late.status, 400);
        QVERIFY(member(late.json, "error_description").toLower().contains(u"expired"));
    }

    // Two sign-ins give two sessions for the same user. Logging out with one access token answers
    // 204 and ends both sessions, for access and for refresh.
    void logoutEndsEverySessionOfTheUser()
    {
        DevServerHarness harness;
        const HostedSession laptop = signIn(harness);
        const HostedSession desktop = signIn(harness);
        const HttpResult logout = httpCall(
            harness.network, "POST", harness.url(QStringLiteral("/hosted/auth/v1/logout")), {},
            { { "apikey", "development-anon-key" }, { "Authorization", "Bearer " + laptop.accessToken.toLatin1() } });
        QCOMPARE(logout.status, 204);
        for (const HostedSession &session : { laptop, desktop }) {
            QCOMPARE(harness.get(QStringLiteral("/api/auth/me"), session.accessToken).status, 401);
            HttpResult refused;
            refresh(harness, session.refreshToken, &refused);
            QCOMPARE(refused.status, 400);
        }
    }

    // Only the wrong anon key is refused with 401; every other refusal is 400. Advancing 601 s is
    // enough to expire an identity token. "token of another provider" presents a Google-issued
    // token as apple, and "password" is a grant the service does not accept.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("grant");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("tamper"); // 0 none, 1 signature, 2 expire, 3 wrong key
        QTest::addColumn<int>("status");
        QTest::newRow("wrong anon key") << QByteArray("id_token") << QStringLiteral("google") << 3 << 401;
        QTest::newRow("forged signature") << QByteArray("id_token") << QStringLiteral("google") << 1 << 400;
        QTest::newRow("expired identity token") << QByteArray("id_token") << QStringLiteral("google") << 2 << 400;
        QTest::newRow("token of another provider") << QByteArray("id_token") << QStringLiteral("apple") << 0 << 400;
        QTest::newRow("unknown grant") << QByteArray("password") << QStringLiteral("google") << 0 << 400;
    }

    void refusals()
    {
        QFETCH(QByteArray, grant);
        QFETCH(QString, provider);
        QFETCH(int, tamper);
        QFETCH(int, status);
        DevServerHarness harness;
        QString token = identityToken(harness);
        if (tamper == 1) {
            // Changes a character near the end of the token, where the signature is expected,
            // while keeping the token's length and alphabet.
            token[token.size() - 2] = token[token.size() - 2] == u'A' ? u'B' : u'A';
        } else if (tamper == 2) {
            harness.clock().advance(601'000);
        }
        QList<QPair<QByteArray, QByteArray>> headers = jsonWithKey;
        if (tamper == 3) {
            headers[1].second = "someone-elses-key";
        }
        const HttpResult result
            = tokenCall(harness, grant.constData(),
                        { { "provider", provider.toStdString() }, { "id_token", token.toStdString() } }, headers);
        QCOMPARE(result.status, status);
        // Every refusal carries a non-empty error member.
        QVERIFY(!member(result.json, "error").isEmpty());
    }

    // Refused: javascript and data URIs, http to a host other than the loopback address, the plain
    // PKCE method, a method given without a challenge, and a challenge too short for a SHA-256
    // digest. The 43 'a' characters have the length of an unpadded base64url SHA-256 digest.
    void authorizationRefusals_data()
    {
        QTest::addColumn<QString>("query");
        const QString challenge = QStringLiteral("&code_challenge=") + QString(43, u'a');
        QTest::newRow("javascript redirect") << QStringLiteral("redirect_uri=javascript%3Aalert(1)") + challenge;
        QTest::newRow("data redirect") << QStringLiteral("redirect_uri=data%3Atext%2Fhtml%2Chi") + challenge;
        QTest::newRow("http elsewhere") << QStringLiteral("redirect_uri=http%3A%2F%2Fevil.example%2Fcb") + challenge;
        QTest::newRow("plain PKCE") << QStringLiteral("redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fcb") + challenge
                + QStringLiteral("&code_challenge_method=plain");
        QTest::newRow("method without challenge")
            << QStringLiteral("redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fcb&code_challenge_method=S256");
        QTest::newRow("challenge no digest")
            << QStringLiteral("redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fcb&code_challenge=short");
    }

    void authorizationRefusals()
    {
        QFETCH(QString, query);
        DevServerHarness harness;
        const HttpResult result = harness.get(QStringLiteral("/hosted/idp/authorize?") + query);
        QCOMPARE(result.status, 400);
        // No Location header, so a rejected redirect target is never sent back to the browser.
        QVERIFY(result.header("Location").isEmpty());
    }

    // Accepted targets: the app's callback scheme, localhost over https, and the IPv6 loopback
    // address.
    void authorizationRedirectsToTheAppOrThisMachine_data()
    {
        QTest::addColumn<QString>("redirect");
        QTest::newRow("app scheme") << QStringLiteral(KAVEL_DEVSERVER_CALLBACK_SCHEME ":/google-callback");
        QTest::newRow("localhost https") << QStringLiteral("https://localhost:7080/cb");
        QTest::newRow("IPv6 loopback") << QStringLiteral("http://[::1]:7080/cb");
    }

    void authorizationRedirectsToTheAppOrThisMachine()
    {
        QFETCH(QString, redirect);
        DevServerHarness harness;
        const HttpResult result = harness.get(QStringLiteral("/hosted/idp/authorize?redirect_uri=")
                                              + QString::fromLatin1(QUrl::toPercentEncoding(redirect)));
        QCOMPARE(result.status, 302);
        // Schemes compare without case (QUrl lower-cases them).
        QVERIFY(QString::fromUtf8(result.header("Location")).startsWith(redirect, Qt::CaseInsensitive));
    }

    // Calls the hosted handler directly to mint 5001 codes without going through HTTP. A code is
    // read from the first response header's URL.
    void pendingCodesAreBounded()
    {
        DevServerHarness harness;
        kavel::devserver::IncomingRequest authorize;
        authorize.method = "GET";
        authorize.query = QUrlQuery(QStringLiteral("redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fcb"));
        const auto codeOf = [](const kavel::devserver::ApiResponse &answer) {
            return QUrlQuery(QUrl(QString::fromUtf8(answer.headers.value(0).second)))
                .queryItemValue(QStringLiteral("code"));
        };
        const QString first = codeOf(harness.server().hosted().handle(authorize, QStringLiteral("/idp/authorize")));
        QString last;
        for (int i = 0; i < 5'000; ++i) {
            last = codeOf(harness.server().hosted().handle(authorize, QStringLiteral("/idp/authorize")));
        }
        // These codes were minted with no challenge, so any verifier, here "v", is enough for the
        // exchange.
        const auto exchange = [&harness](const QString &code) {
            return harness
                .post(QStringLiteral("/hosted/idp/token"),
                      { { "grant_type", "authorization_code" },
                        { "code", code.toStdString() },
                        { "code_verifier", "v" } })
                .status;
        };
        // The flood pushed the oldest code out; the newest still works.
        QCOMPARE(exchange(first), 400);
        QCOMPARE(exchange(last), 200);
    }

    // An S256 challenge is the unpadded base64url SHA-256 of the verifier.
    void authorizationCodeFlowIssuesAnIdentityToken()
    {
        DevServerHarness harness;
        const QByteArray verifier = "a-long-random-verifier-0123456789";
        const QByteArray challenge = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        const HttpResult redirect = harness.get(
            QStringLiteral("/hosted/idp/authorize?provider=google&redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fcb"
                           "&state=s1&login_hint=kim%40example.com&code_challenge=")
            + QString::fromLatin1(challenge));
        QCOMPARE(redirect.status, 302);
        const QUrl location(QString::fromUtf8(redirect.header("Location")));
        QCOMPARE(location.host(), QStringLiteral("127.0.0.1"));
        const QUrlQuery query(location);
        QCOMPARE(query.queryItemValue(QStringLiteral("state")), QStringLiteral("s1"));
        const QByteArray code = query.queryItemValue(QStringLiteral("code")).toLatin1();

        const QList<QPair<QByteArray, QByteArray>> form { { "Content-Type", "application/x-www-form-urlencoded" } };
        // A wrong verifier fails, and it still uses up the code.
        const HttpResult wrong
            = harness.postRaw(QStringLiteral("/hosted/idp/token"),
                              "grant_type=authorization_code&code=" + code + "&code_verifier=nope", form);
        QCOMPARE(wrong.status, 400);
        const HttpResult issued
            = harness.postRaw(QStringLiteral("/hosted/idp/token"),
                              "grant_type=authorization_code&code=" + code + "&code_verifier=" + verifier, form);
        // A code is good for one exchange only, even a failed one.
        QCOMPARE(issued.status, 400);

        // A second authorization without provider or state; its code, exchanged with the right
        // verifier, yields an identity token.
        const HttpResult again = harness.get(
            QStringLiteral(
                "/hosted/idp/authorize?redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fcb&login_hint=kim%40example.com"
                "&code_challenge=")
            + QString::fromLatin1(challenge));
        const QByteArray secondCode = QUrlQuery(QUrl(QString::fromUtf8(again.header("Location"))))
                                          .queryItemValue(QStringLiteral("code"))
                                          .toLatin1();
        const HttpResult exchanged
            = harness.postRaw(QStringLiteral("/hosted/idp/token"),
                              "grant_type=authorization_code&code=" + secondCode + "&code_verifier=" + verifier, form);
        QCOMPARE(exchanged.status, 200);
        // The identity token is then used in the id_token grant; the session's email comes from
        // the login_hint.
        const HttpResult session
            = tokenCall(harness, "id_token", { { "provider", "google" }, { "id_token", exchanged.json["id_token"] } });
        QCOMPARE(session.status, 200);
        QCOMPARE(member(session.json["user"], "email"), QStringLiteral("kim@example.com"));
    }
};

QTEST_GUILESS_MAIN(DevServerHostedTest)
#include "tst_devserver_hosted.moc"
