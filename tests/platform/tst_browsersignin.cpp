/*
 * Drives the browser-based Google and Apple sign-in flows against fakes for opening URLs, HTTP,
 * timing and host configuration, and checks what each flow sends and returns. Each test builds a
 * flow and calls signIn to get a pending task. It reads the state from the last URL the fake
 * workspace opened, then ends the flow by feeding a callback to handle, advancing the scheduler,
 * or cancelling. It collects the outcome through finished. For Google the tests check that the
 * page's code_challenge matches the verifier posted to the token endpoint; for Apple, where the
 * relay URL is read from and that the token's nonce matches the one passed to signIn.
 */
#include "TargetApp.h"

#include "FakeHostInfo.h"
#include "FakeHttpTransport.h"
#include "FakeScheduler.h"
#include "FakeWorkspace.h"
#include "RecordingLogSink.h"
#include "core/app/Logger.h"
#include "platform/linux/AppleWebSignIn.h"
#include "platform/linux/GoogleBrowserSignIn.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace kavel;
using namespace kavel::testing;
using Kind = ProviderSignInFailure::Kind;

namespace {

// Unpadded base64url, the encoding used both for token parts and for an S256 code_challenge, so a
// hash computed here can be compared with the one the page carried.
QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// An unsigned identity token with the given payload; the flows only read its claims.
QString identityToken(const QByteArray &payload)
{
    // Joins a header, the payload and a fixed last part with dots to give the three-part token
    // shape whose middle part the flows decode; no signature is computed.
    return base64Url(R"({"alg":"RS256"})") + QLatin1Char('.') + base64Url(payload) + QStringLiteral(".c2ln");
}

// A task that is not done yet may finish after this returns: its result then goes nowhere.
template<typename T> std::optional<T> finished(QCoro::Task<T> &task)
{
    // The slot lives in a shared pointer so that a continuation running after this function
    // returns still writes into live storage rather than into this frame.
    auto result = std::make_shared<std::optional<T>>();
    task.then([result](T value) { *result = std::move(value); });
    // One pass of the event loop lets a task that can already finish deliver its value. A task
    // still waiting for a callback or a timeout leaves the optional empty, which tests use to
    // assert that it has not ended.
    QCoreApplication::processEvents();
    return *result;
}

} // namespace

// All test functions share one logger, workspace, scheduler and transport. init resets only the
// transport's queues and the workspace's opened URLs, so the log sink and scheduler carry over
// between functions.
class TestBrowserSignIn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void googleSignsInWithPkce();
    void googleEndsWithoutCredential_data();
    void googleEndsWithoutCredential();
    void googleIgnoresForeignCallbacks();
    void appleRelayComesFromConfiguration_data();
    void appleRelayComesFromConfiguration();
    void appleWithoutRelayReportsTheConfiguration();
    void appleSignsInThroughTheRelay();
    void appleEndsWithoutCredential_data();
    void appleEndsWithoutCredential();

private:
    // Requires that a signIn has already opened a page, since constLast on an empty list is not
    // allowed.
    QUrlQuery openedQuery() const { return QUrlQuery(m_workspace.openedUrls.constLast()); }

    RecordingLogSink m_log;
    Logger m_logger { m_log, nullptr };
    FakeWorkspace m_workspace;
    FakeScheduler m_scheduler;
    FakeHttpTransport m_transport;
    // Fake authorization and token endpoints: the page must open on the first one's host and the
    // code exchange must post to the second.
    GoogleOAuthEndpoints m_endpoints { QUrl(QStringLiteral("https://accounts.test/auth")),
                                       QUrl(QStringLiteral("https://accounts.test/token")) };
};

void TestBrowserSignIn::init()
{
    m_transport.replies.clear();
    m_transport.requests.clear();
    m_workspace.openedUrls.clear();
}

void TestBrowserSignIn::googleSignsInWithPkce()
{
    // The scheme given here differs from the id passed to signIn. The page's client_id comes from
    // signIn's argument, while redirect_uri is this scheme followed by :/oauth2redirect.
    GoogleBrowserSignIn google(m_logger, m_workspace, m_transport, m_scheduler,
                               QStringLiteral("com.googleusercontent.apps.123"), m_endpoints);
    const QString token = identityToken(R"({"sub":"1","email":"mira@example.org","name":"Mira Stone"})");
    // The reply is queued before signIn so that it is ready for the token exchange the callback
    // triggers.
    m_transport.respond(200, QByteArrayLiteral("{\"id_token\":\"") + token.toLatin1() + "\",\"access_token\":\"a\"}");

    auto task = google.signIn(QStringLiteral("123.apps.googleusercontent.com"));
    QCOMPARE(m_workspace.openedUrls.size(), 1);
    const QUrlQuery page = openedQuery();
    QCOMPARE(m_workspace.openedUrls.constLast().host(), QStringLiteral("accounts.test"));
    QCOMPARE(page.queryItemValue(QStringLiteral("client_id")), QStringLiteral("123.apps.googleusercontent.com"));
    QCOMPARE(page.queryItemValue(QStringLiteral("redirect_uri")),
             QStringLiteral("com.googleusercontent.apps.123:/oauth2redirect"));
    QCOMPARE(page.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));

    const QString state = page.queryItemValue(QStringLiteral("state"));
    // The callback below must echo this exact value; the test also demands at least 16 characters
    // of it.
    QVERIFY(state.size() >= 16);
    // handle returns true only for a callback whose scheme, path and state match the waiting
    // sign-in. The code is sent percent-encoded so the exchange can be checked for decoding it.
    QVERIFY(google.handle(
        QUrl(QStringLiteral("com.googleusercontent.apps.123:/oauth2redirect?state=%1&code=4%2F0Ab%2Bc").arg(state))));
    const auto result = finished(task);
    QVERIFY(result);
    QVERIFY(result->has_value());
    QCOMPARE((*result)->idToken, token);
    QCOMPARE((*result)->email, std::optional<QString>(QStringLiteral("mira@example.org")));
    QCOMPARE((*result)->fullName, std::optional<QString>(QStringLiteral("Mira Stone")));

    // The code goes to the token endpoint with the verifier whose hash the page was given.
    QCOMPARE(m_transport.requests.size(), 1);
    const HttpRequest &exchange = m_transport.requests.constFirst();
    QCOMPARE(exchange.method, QByteArrayLiteral("POST"));
    QCOMPARE(exchange.url, m_endpoints.token);
    const QUrlQuery form(QString::fromLatin1(exchange.body));
    // Fully decoded, the posted code must equal 4/0Ab+c. The flow therefore resolved the
    // callback's %2F and %2B escapes and did not turn + into a space.
    QCOMPARE(form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded), QStringLiteral("4/0Ab+c"));
    QCOMPARE(form.queryItemValue(QStringLiteral("grant_type")), QStringLiteral("authorization_code"));
    const QByteArray verifier = form.queryItemValue(QStringLiteral("code_verifier")).toLatin1();
    // 43 characters is the shortest verifier PKCE allows. The base64url SHA-256 of this verifier
    // must equal the page's challenge, which ties the exchange to the page that was opened.
    QVERIFY(verifier.size() >= 43);
    QCOMPARE(base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)),
             page.queryItemValue(QStringLiteral("code_challenge")));
    // No log line may contain the identity token.
    QVERIFY(!m_log.lines().join(QLatin1Char('\n')).contains(token));
}

void TestBrowserSignIn::googleEndsWithoutCredential_data()
{
    QTest::addColumn<QString>("callbackQuery"); // empty: the browser never comes back; "cancel": the user gives up
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("tokenBody");
    // The kind is stored as int and compared as int in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("description");
    QTest::newRow("user denies") << QStringLiteral("error=access_denied") << 0 << QByteArray() << int(Kind::cancelled)
                                 << QStringLiteral("Google sign-in was cancelled.");
    QTest::newRow("browser never returns")
        << QString() << 0 << QByteArray() << int(Kind::cancelled) << QStringLiteral("Google sign-in was cancelled.");
    QTest::newRow("user cancels in Kavel") << QStringLiteral("cancel") << 0 << QByteArray() << int(Kind::cancelled)
                                           << QStringLiteral("Google sign-in was cancelled.");
    // Only rows carrying a code reach the token exchange, where status and tokenBody decide the
    // failure. In the first three rows those two columns are placeholders.
    QTest::newRow("code refused") << QStringLiteral("code=x") << 400 << QByteArray(R"({"error":"invalid_grant"})")
                                  << int(Kind::failed) << QStringLiteral("Google refused the sign-in: invalid_grant");
    QTest::newRow("no identity token") << QStringLiteral("code=x") << 200 << QByteArray(R"({"access_token":"a"})")
                                       << int(Kind::failed) << QStringLiteral("Google's answer had no identity token.");
}

void TestBrowserSignIn::googleEndsWithoutCredential()
{
    QFETCH(QString, callbackQuery);
    QFETCH(int, status);
    QFETCH(QByteArray, tokenBody);
    QFETCH(int, kind);
    QFETCH(QString, description);
    GoogleBrowserSignIn google(m_logger, m_workspace, m_transport, m_scheduler, QStringLiteral("kavel-test"),
                               m_endpoints);
    // Queued before signIn, as the exchange would happen only after a callback.
    m_transport.respond(status, tokenBody);
    auto task = google.signIn(QStringLiteral("client"));
    const QString state = openedQuery().queryItemValue(QStringLiteral("state"));
    // Advancing the fake scheduler by browserTimeout makes the flow time out. "cancel" calls
    // cancel directly, and any other query is appended to a callback that carries the right state.
    if (callbackQuery.isEmpty()) {
        m_scheduler.advance(GoogleBrowserSignIn::browserTimeout);
    } else if (callbackQuery == QLatin1String("cancel")) {
        google.cancel();
        // The browser coming back afterwards finds nothing waiting.
        QVERIFY(!google.handle(QUrl(QStringLiteral("kavel-test:/oauth2redirect?state=%1&code=x").arg(state))));
    } else {
        QVERIFY(
            google.handle(QUrl(QStringLiteral("kavel-test:/oauth2redirect?state=%1&%2").arg(state, callbackQuery))));
    }
    // Every path must end the task with an error whose kind and description match the row.
    const auto result = finished(task);
    QVERIFY(result && !result->has_value());
    QCOMPARE(int(result->error().kind), kind);
    QCOMPARE(result->error().description, description);
}

void TestBrowserSignIn::googleIgnoresForeignCallbacks()
{
    GoogleBrowserSignIn google(m_logger, m_workspace, m_transport, m_scheduler, QStringLiteral("kavel-test"),
                               m_endpoints);
    QVERIFY(!google.handle(QUrl(QStringLiteral("kavel-test:/oauth2redirect?state=x&code=y")))); // nothing waits

    // When the workspace cannot open URLs, signIn ends at once as unavailable instead of waiting
    // for a callback.
    m_workspace.canOpenUrls = false;
    auto unopened = google.signIn(QStringLiteral("client"));
    const auto failed = finished(unopened);
    QVERIFY(failed && !failed->has_value());
    QCOMPARE(failed->error().kind, Kind::unavailable);
    m_workspace.canOpenUrls = true;

    // A real pending sign-in to test callbacks against.
    auto task = google.signIn(QStringLiteral("client"));
    const QString state = openedQuery().queryItemValue(QStringLiteral("state"));
    // Each of these three callbacks differs from the waiting sign-in in one part: state, scheme or
    // path. handle must refuse each one and leave the task running.
    QVERIFY(!google.handle(QUrl(QStringLiteral("kavel-test:/oauth2redirect?state=forged&code=y"))));
    QVERIFY(!google.handle(QUrl(QStringLiteral("other:/oauth2redirect?state=%1&code=y").arg(state))));
    QVERIFY(!google.handle(QUrl(QStringLiteral("kavel-test:/apple-callback?state=%1&code=y").arg(state))));
    QVERIFY(!finished(task));
    // Only the timeout ends the task here.
    m_scheduler.advance(GoogleBrowserSignIn::browserTimeout);
    QVERIFY(finished(task));

    // A client id of nothing but spaces counts as not configured.
    auto unconfigured = google.signIn(QStringLiteral("  "));
    const auto missing = finished(unconfigured);
    QVERIFY(missing && !missing->has_value());
    QCOMPARE(missing->error().kind, Kind::unavailable);
}

void TestBrowserSignIn::appleRelayComesFromConfiguration_data()
{
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("bundle");
    // An empty optional means no relay could be taken from the configuration.
    QTest::addColumn<std::optional<QUrl>>("relay");
    const QUrl relay(QStringLiteral("https://relay.test/apple"));
    // The environment value wins over the bundle's and has its surrounding spaces trimmed.
    QTest::newRow("environment first") << QStringLiteral(" https://relay.test/apple ")
                                       << QStringLiteral("https://other.test") << std::optional<QUrl>(relay);
    QTest::newRow("compiled in") << QString() << QStringLiteral("https://relay.test/apple")
                                 << std::optional<QUrl>(relay);
    // Plain http is refused unless the host is loopback, as the next row shows.
    QTest::newRow("not https") << QStringLiteral("http://relay.test/apple") << QString() << std::optional<QUrl>();
    QTest::newRow("http on loopback") << QStringLiteral("http://127.0.0.1:8080/hosted/idp/authorize") << QString()
                                      << std::optional<QUrl>(
                                             QUrl(QStringLiteral("http://127.0.0.1:8080/hosted/idp/authorize")));
    QTest::newRow("none") << QString() << QString() << std::optional<QUrl>();
}

void TestBrowserSignIn::appleRelayComesFromConfiguration()
{
    QFETCH(QString, environment);
    QFETCH(QString, bundle);
    QFETCH(std::optional<QUrl>, relay);
    FakeHostInfo host;
    // An empty column leaves the key out entirely rather than setting it to an empty value.
    if (!environment.isEmpty()) {
        host.env.insert(QStringLiteral("APPLE_SIGN_IN_RELAY_URL"), environment);
    }
    if (!bundle.isEmpty()) {
        host.bundle.infoDictionary.insert(QStringLiteral("APPLE_SIGN_IN_RELAY_URL"), bundle);
    }
    QCOMPARE(AppleWebSignIn::relayFromConfiguration(host), relay);
}

void TestBrowserSignIn::appleWithoutRelayReportsTheConfiguration()
{
    // Constructed with no relay, so signIn has nowhere to send the browser.
    AppleWebSignIn apple(m_logger, m_workspace, m_scheduler, QStringLiteral("app.kavel.Kavel"), std::nullopt);
    auto task = apple.signIn(QStringLiteral("nonce-hash"));
    const auto result = finished(task);
    QVERIFY(result && !result->has_value());
    QCOMPARE(result->error().kind, Kind::unavailable);
    QCOMPARE(result->error().description,
             QStringLiteral("Sign in with Apple is not configured: APPLE_SIGN_IN_RELAY_URL is not set."));
    // Nothing is opened when the relay is missing.
    QVERIFY(m_workspace.openedUrls.isEmpty());
}

void TestBrowserSignIn::appleSignsInThroughTheRelay()
{
    AppleWebSignIn apple(m_logger, m_workspace, m_scheduler, QStringLiteral("app.kavel.Kavel"),
                         QUrl(QStringLiteral("https://relay.test/apple/start")));
    auto task = apple.signIn(QStringLiteral("nonce-hash"));
    const QUrlQuery page = openedQuery();
    QCOMPARE(m_workspace.openedUrls.constLast().host(), QStringLiteral("relay.test"));
    QCOMPARE(page.queryItemValue(QStringLiteral("nonce")), QStringLiteral("nonce-hash"));
    // URL schemes are case-insensitive; QUrl writes them in lower case.
    QCOMPARE(page.queryItemValue(QStringLiteral("redirect_uri")), QStringLiteral("app.kavel.kavel:/apple-callback"));

    // The token's nonce claim equals the nonce passed to signIn, which the flow requires (see the
    // "token of another sign-in" row below).
    const QString token
        = identityToken(R"({"sub":"001.apple","email":"relay@privaterelay.test","nonce":"nonce-hash"})");
    QUrl callback(QStringLiteral("app.kavel.Kavel:/apple-callback"));
    QUrlQuery answer;
    answer.addQueryItem(QStringLiteral("state"), page.queryItemValue(QStringLiteral("state")));
    answer.addQueryItem(QStringLiteral("id_token"), token);
    answer.addQueryItem(QStringLiteral("code"), QStringLiteral("c"));
    // The user JSON is percent-encoded before it goes into the query, and the flow must still
    // recover the given name, family name and email from it.
    answer.addQueryItem(QStringLiteral("user"),
                        QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral(
                            R"({"name":{"firstName":"Mira","lastName":"Stone"},"email":"mira@example.org"})"))));
    callback.setQuery(answer);
    QVERIFY(apple.handle(callback));
    const auto result = finished(task);
    QVERIFY(result && result->has_value());
    // user is taken from the token's sub claim.
    QCOMPARE((*result)->user, QStringLiteral("001.apple"));
    QCOMPARE((*result)->identityToken, token);
    QCOMPARE((*result)->email, std::optional<QString>(QStringLiteral("mira@example.org")));
    QCOMPARE((*result)->givenName, std::optional<QString>(QStringLiteral("Mira")));
    QCOMPARE((*result)->familyName, std::optional<QString>(QStringLiteral("Stone")));
}

void TestBrowserSignIn::appleEndsWithoutCredential_data()
{
    QTest::addColumn<QString>("callbackQuery");
    QTest::addColumn<int>("kind");
    QTest::newRow("user cancels") << QStringLiteral("error=user_cancelled_authorize") << int(Kind::cancelled);
    // A token whose nonce differs from the one given to signIn is refused as failed, not
    // cancelled.
    QTest::newRow("token of another sign-in")
        << QStringLiteral("id_token=") + identityToken(R"({"sub":"1","nonce":"other"})") << int(Kind::failed);
    // A callback with a code but no id_token also fails.
    QTest::newRow("no token") << QStringLiteral("code=c") << int(Kind::failed);
}

void TestBrowserSignIn::appleEndsWithoutCredential()
{
    QFETCH(QString, callbackQuery);
    QFETCH(int, kind);
    AppleWebSignIn apple(m_logger, m_workspace, m_scheduler, QStringLiteral("app.kavel.Kavel"),
                         QUrl(QStringLiteral("https://relay.test/apple/start")));
    auto task = apple.signIn(QStringLiteral("nonce-hash"));
    const QString state = openedQuery().queryItemValue(QStringLiteral("state"));
    // The state matches, so handle accepts every row; the failure arrives through the task, not
    // through handle's return value.
    QVERIFY(
        apple.handle(QUrl(QStringLiteral("app.kavel.Kavel:/apple-callback?state=%1&%2").arg(state, callbackQuery))));
    const auto result = finished(task);
    QVERIFY(result && !result->has_value());
    QCOMPARE(int(result->error().kind), kind);
}

KAVEL_PLATFORM_TEST_MAIN(TestBrowserSignIn)
#include "tst_browsersignin.moc"
