/*
 * Tests AuthRequestRunner on its own, without a real network or clock. The static parsers are
 * checked directly: how an error status and body become an AuthError, how transport failures are
 * classified, and how failures from restoring a provider session are normalized. Retry behaviour
 * goes through the Fixture. A fake transport replays scripted replies, a fake scheduler holds each
 * back-off wait until the test advances time, and a fake random source fixes the jitter. Each
 * retry test builds a fresh Fixture, calls run(), then advances the scheduler so that the queued
 * attempts happen.
 */
#include "AccountTestSupport.h"

#include "FakeHttpTransport.h"
#include "FakeRandom.h"
#include "FakeScheduler.h"

#include "core/account/AuthModels.h"
#include "core/account/AuthRequestRunner.h"

#include <QTest>

using namespace kavel;
using namespace kavel::testing;
using namespace std::chrono_literals;

// The data-driven tests put these types in QTest columns, which needs them registered as
// metatypes.
Q_DECLARE_METATYPE(kavel::AuthError)
Q_DECLARE_METATYPE(kavel::TransportError::Kind)

namespace {
using K = AuthError::Kind;
// A successful body with both token and user; recoversOnALaterAttempt reads back the token "tok"
// and the username "ann".
const QByteArray authResponse
    = R"({"token":"tok","user":{"id":"u","email":"e@x.y","username":"ann","created_at":"2025-03-04T05:06:07Z"}})";

// A rejected hosted failure with no transport error attached, so normalization can only go by the
// description text.
HostedAuthFailure hosted(const QString &description)
{
    return HostedAuthFailure { HostedAuthFailure::Kind::rejected, description, std::nullopt };
}
} // namespace

// The runner is declared last, so the fakes it is built from already exist when it is constructed.
struct Fixture
{
    FakeScheduler scheduler;
    FakeHttpTransport transport { &scheduler };
    FakeRandom random;
    AuthRequestRunner runner { transport, scheduler, random };

    // The first attempt is sent at once; the returned handle stays empty until the whole retry
    // sequence finishes, as the timeout test checks with has_value.
    auto run() { return start(runner.executeRequest<AuthResponse>(HttpRequest {})); }
    // Lets every back-off wait pass.
    void finishWaits()
    {
        // Each 10s step is longer than any wait these tests produce (the largest is 2400ms), so
        // each pending back-off fires.
        for (int i = 0; i < AuthConfig::maxRetryAttempts; ++i) {
            scheduler.advance(10s);
        }
    }
};

class tst_AuthRequestRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // 409 checks "email" in any case before "username"; 401 maps a known code before reading the
    // text; 503 and other 5xx never depend on the body being readable.
    void errorBodies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<AuthError>("expected");

        // Wraps a single message as a one-item validationFailed list.
        const auto v = [](const char *text) { return AuthError::validationFailed({ QString::fromUtf8(text) }); };
        QTest::newRow("409 email") << 409 << QByteArray(R"({"error":"Email is taken"})")
                                   << AuthError::of(K::emailAlreadyRegistered);
        QTest::newRow("409 email and username")
            << 409 << QByteArray(R"({"error":"username or EMAIL exists"})") << AuthError::of(K::emailAlreadyRegistered);
        QTest::newRow("409 username") << 409 << QByteArray(R"({"error":"Username is taken"})")
                                      << AuthError::of(K::usernameAlreadyTaken);
        // "E-Mail" has a hyphen, so it matches neither word and the raw error text comes back as a
        // validation message.
        QTest::newRow("409 neither") << 409 << QByteArray(R"({"error":"E-Mail conflict"})") << v("E-Mail conflict");
        QTest::newRow("401 missing bearer") << 401 << QByteArray(R"({"error":"x","code":"auth_missing_bearer_token"})")
                                            << AuthError::of(K::notAuthenticated);
        QTest::newRow("401 session expired")
            << 401 << QByteArray(R"({"error":"x","code":"auth_session_expired"})") << AuthError::of(K::tokenExpired);
        // Each listed code wins over the text "Invalid thing", which on its own would mean
        // invalidCredentials.
        for (const char *code : { "auth_invalid_token", "auth_invalid_provider_claims", "auth_invalid_or_expired_token",
                                  "auth_user_not_found", "auth_external_identity_rejected" }) {
            // The row name is formatted from the code, and the code is spliced into the body in
            // place of the %1 marker.
            QTest::addRow("401 %s", code)
                << 401 << QByteArray(R"({"error":"Invalid thing","code":"%1"})").replace("%1", code)
                << AuthError::of(K::unauthorized);
        }
        QTest::newRow("401 invalid, any case")
            << 401 << QByteArray(R"({"error":"INVALID password"})") << AuthError::of(K::invalidCredentials);
        // An unrecognised code is ignored and the text decides.
        QTest::newRow("401 unknown code, invalid")
            << 401 << QByteArray(R"({"error":"Invalid","code":"other"})") << AuthError::of(K::invalidCredentials);
        QTest::newRow("401 expired") << 401 << QByteArray(R"({"error":"Token expired"})")
                                     << AuthError::of(K::tokenExpired);
        // When both words appear, "expired" takes precedence over "invalid".
        QTest::newRow("401 invalid and expired")
            << 401 << QByteArray(R"({"error":"invalid: expired"})") << AuthError::of(K::tokenExpired);
        QTest::newRow("401 neither") << 401 << QByteArray(R"({"error":"who are you"})")
                                     << AuthError::of(K::unauthorized);
        QTest::newRow("401 not JSON") << 401 << QByteArray("<html>") << AuthError::of(K::unauthorized);
        QTest::newRow("400 details") << 400 << QByteArray(R"({"error":"bad","details":["A","B"]})")
                                     << AuthError::validationFailed({ QStringLiteral("A"), QStringLiteral("B") });
        QTest::newRow("400 no details") << 400 << QByteArray(R"({"error":"Bad Input"})") << v("Bad Input");
        QTest::newRow("503 JSON") << 503 << QByteArray(R"({"error":"down"})") << AuthError::of(K::serviceUnavailable);
        // An empty body still gives serviceUnavailable, because the 503 status alone decides.
        QTest::newRow("503 unreadable") << 503 << QByteArray("") << AuthError::of(K::serviceUnavailable);
        QTest::newRow("500 JSON") << 500 << QByteArray(R"({"error":"boom"})") << AuthError::serverError(500);
        QTest::newRow("502 unreadable") << 502 << QByteArray("bad gateway") << AuthError::serverError(502);
        QTest::newRow("404 JSON") << 404 << QByteArray(R"({"error":"No route"})") << v("No route");
        // A 404 body that is not JSON has no text to report, so it becomes invalidResponse rather
        // than a validation error.
        QTest::newRow("404 unreadable") << 404 << QByteArray("nope") << AuthError::of(K::invalidResponse);
        // Valid JSON without an "error" member counts as unreadable, even with a 400 status.
        QTest::newRow("JSON without error member")
            << 400 << QByteArray(R"({"message":"x"})") << AuthError::of(K::invalidResponse);
    }

    void errorBodies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(AuthError, expected);
        // parseErrorResponse is static, so no fixture is needed.
        QCOMPARE(AuthRequestRunner::parseErrorResponse(body, status), expected);
    }

    // Only the 5xx rows are retried, up to three attempts; client errors and a 200 body that fails
    // to decode stop after the first try.
    void attemptsPerAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<AuthError>("expected");
        QTest::addColumn<int>("attempts");

        QTest::newRow("502 unreadable is retried") << 502 << QByteArray("x") << AuthError::serverError(502) << 3;
        QTest::newRow("503 is retried") << 503 << QByteArray(R"({"error":"down"})")
                                        << AuthError::of(K::serviceUnavailable) << 3;
        QTest::newRow("404 unreadable is not") << 404 << QByteArray("x") << AuthError::of(K::invalidResponse) << 1;
        QTest::newRow("401 is not") << 401 << QByteArray(R"({"error":"x","code":"auth_session_expired"})")
                                    << AuthError::of(K::tokenExpired) << 1;
        QTest::newRow("409 is not") << 409 << QByteArray(R"({"error":"email"})")
                                    << AuthError::of(K::emailAlreadyRegistered) << 1;
        QTest::newRow("200 without user is not")
            << 200 << QByteArray(R"({"token":"t"})")
            << AuthError::decodingError(QStringLiteral("Missing member \"user\"")) << 1;
    }

    void attemptsPerAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(AuthError, expected);
        QFETCH(int, attempts);

        Fixture f;
        // Every attempt gets the same reply, so the request count equals the number of attempts
        // made.
        f.transport.responder = [&](const HttpRequest &) {
            return FakeHttpTransport::Reply { HttpResponse { status, {}, body } };
        };
        auto result = f.run();
        // Without passing the waits, no retry would ever be sent on the fake scheduler.
        f.finishWaits();
        // The outer layer says the run finished; the inner expected holds the error.
        QVERIFY(result->has_value());
        QCOMPARE(result->value().error(), expected);
        QCOMPARE(f.transport.requests.size(), attempts);
    }

    void recoversOnALaterAttempt()
    {
        Fixture f;
        // A lost connection is retried, and the queued success answers the second attempt, so two
        // requests are sent in total.
        f.transport.fail(TransportError::Kind::networkConnectionLost);
        f.transport.respond(200, authResponse);
        auto result = f.run();
        f.finishWaits();
        QCOMPARE(result->value().value().token, QStringLiteral("tok"));
        QCOMPARE(result->value().value().user.username, QStringLiteral("ann"));
        QCOMPARE(f.transport.requests.size(), 2);
    }

    // Three timeouts are queued, one for each attempt.
    void timeoutOnEveryAttemptWaitsOneThenTwoSeconds()
    {
        Fixture f;
        for (int i = 0; i < 3; ++i) {
            f.transport.fail(TransportError::Kind::timedOut);
        }
        // The fake random is left unset here, and the waits are exactly 1000ms and then 2000ms.
        auto result = f.run();
        // The first attempt goes out synchronously inside run().
        QCOMPARE(f.transport.requests.size(), 1);
        // One millisecond short of the first wait, so no retry has been sent yet.
        f.scheduler.advance(999ms);
        QCOMPARE(f.transport.requests.size(), 1);
        f.scheduler.advance(1ms);
        QCOMPARE(f.transport.requests.size(), 2);
        f.scheduler.advance(1999ms);
        QCOMPARE(f.transport.requests.size(), 2);
        // After two attempts the result is still pending.
        QVERIFY(!result->has_value());
        f.scheduler.advance(1ms);
        QCOMPARE(f.transport.requests.size(), 3);
        // The third timeout ends the run with no further wait, and the empty scheduler shows that
        // no fourth attempt is queued.
        QCOMPARE(result->value().error(), AuthError::of(K::timeout));
        QCOMPARE(f.scheduler.pendingCount(), 0);
    }

    // The base is 1000ms for attempt 1 and 2000ms for attempt 2, moved by up to ±20%. A fraction
    // of 0.0 picks -0.2 (1000ms becomes 800ms) and 1.0 picks +0.2 (1000ms becomes 1200ms).
    void backoffIsJitteredByAFifth()
    {
        Fixture f;
        f.random.fractions = { 0.0, 1.0, 0.0, 1.0 };
        QCOMPARE(f.runner.calculateBackoffDelay(1), 800ms);
        QCOMPARE(f.runner.calculateBackoffDelay(1), 1200ms);
        QCOMPARE(f.runner.calculateBackoffDelay(2), 1600ms);
        QCOMPARE(f.runner.calculateBackoffDelay(2), 2400ms);
        // The runner asks the random source for a value in the range -0.2 to 0.2.
        QCOMPARE(f.random.calls.first(), qMakePair(-0.2, 0.2));
    }

    // Fixed messages are used for connection and TLS failures; only the "other" kind passes on the
    // error's own description.
    void transportErrors_data()
    {
        QTest::addColumn<TransportError::Kind>("kind");
        QTest::addColumn<AuthError>("expected");
        using T = TransportError::Kind;
        const AuthError cannotConnect = AuthError::networkError(QStringLiteral("Cannot connect to server"));
        const AuthError insecure = AuthError::networkError(QStringLiteral("Secure connection failed"));
        QTest::newRow("timed out") << T::timedOut << AuthError::of(K::timeout);
        QTest::newRow("not connected") << T::notConnectedToInternet << AuthError::of(K::noInternetConnection);
        QTest::newRow("connection lost") << T::networkConnectionLost << AuthError::of(K::noInternetConnection);
        QTest::newRow("cannot connect") << T::cannotConnectToHost << cannotConnect;
        QTest::newRow("cannot find host") << T::cannotFindHost << cannotConnect;
        QTest::newRow("TLS failed") << T::secureConnectionFailed << insecure;
        QTest::newRow("untrusted certificate") << T::serverCertificateUntrusted << insecure;
        QTest::newRow("other") << T::other << AuthError::networkError(QStringLiteral("described"));
    }

    void transportErrors()
    {
        QFETCH(TransportError::Kind, kind);
        QFETCH(AuthError, expected);
        // classifyURLError is static and reads only the kind and the description it is given.
        QCOMPARE(AuthRequestRunner::classifyURLError(TransportError { kind, QStringLiteral("described") }), expected);
    }

    // "row" indexes the failures list in restoreFailures, so the order of rows and the order of
    // list entries must match.
    void restoreFailures_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<AuthError>("expected");
        // Of the AuthErrors, only invalidResponse is remapped.
        QTest::newRow("AuthError unchanged") << 0 << AuthError::serverError(500);
        QTest::newRow("invalidResponse becomes unauthorized") << 1 << AuthError::of(K::unauthorized);
        QTest::newRow("transport error classified") << 2 << AuthError::of(K::timeout);
        QTest::newRow("timed out text") << 3 << AuthError::of(K::timeout);
        QTest::newRow("network text") << 4 << AuthError::of(K::noInternetConnection);
        QTest::newRow("refresh token revoked") << 5 << AuthError::of(K::unauthorized);
        QTest::newRow("invalid refresh token") << 6 << AuthError::of(K::unauthorized);
        QTest::newRow("malformed JWT") << 7 << AuthError::of(K::unauthorized);
        QTest::newRow("missing session") << 8 << AuthError::of(K::unauthorized);
        QTest::newRow("anything else keeps its words") << 9 << AuthError::networkError(QStringLiteral("Odd Thing"));
    }

    void restoreFailures()
    {
        QFETCH(int, row);
        QFETCH(AuthError, expected);
        // The list mixes AuthError and HostedAuthFailure values, both of which
        // ProviderSessionFailure accepts.
        const QList<ProviderSessionFailure> failures {
            AuthError::serverError(500),
            AuthError::of(K::invalidResponse),
            HostedAuthFailure { HostedAuthFailure::Kind::transport, QStringLiteral("jwt"),
                                TransportError { TransportError::Kind::timedOut, QStringLiteral("jwt") } },
            hosted(QStringLiteral("The request Timed Out")),
            hosted(QStringLiteral("Network unreachable")),
            hosted(QStringLiteral("Refresh token REVOKED")),
            hosted(QStringLiteral("Invalid refresh token: Refresh Token Not Found")),
            hosted(QStringLiteral("malformed")),
            hosted(QStringLiteral("Missing session")),
            hosted(QStringLiteral("Odd Thing")),
        };
        // Rejected hosted failures are matched on their text in any case; text that matches no
        // rule is kept as a networkError.
        QCOMPARE(AuthRequestRunner::normalizeProviderSessionRestoreError(failures.at(row)), expected);
    }
};

// Supplies a main() that runs the tests without a GUI; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_AuthRequestRunner)
#include "tst_AuthRequestRunner.moc"
