/*
 * Tests AccountUsageService using only fakes: a scheduler clock, an HTTP transport whose responder
 * is scripted, a bearer-token provider and a random source for back-off jitter. script() records
 * the fake-clock time of each request, so each test can check both which error a reply maps to and
 * when the retries were sent. fetch() starts fetchUsage(), pushes the clock far enough to cover
 * every back-off, and aborts if the task has not finished. init() resets the shared fakes before
 * each test, but the scheduler is never reset, so request times are measured from m_start.
 */
#include "BackendBodies.h"
#include "FakeBearerTokenProvider.h"
#include "FakeHttpTransport.h"
#include "FakeRandom.h"
#include "FakeScheduler.h"
#include "TaskProbe.h"

#include "core/app/QtScheduler.h"
#include "core/backend/APIConfig.h"
#include "core/backend/AccountUsageConfig.h"
#include "core/backend/AccountUsageService.h"

#include <QTest>
#include <QTimer>

using namespace kavel;
using namespace kavel::testing;
using namespace std::chrono_literals;
using Error = AccountUsageServiceError;
using Kind = TransportError::Kind;

class AccountUsageServiceTest : public QObject
{
    Q_OBJECT

private:
    FakeScheduler m_scheduler;
    // Built on the fake scheduler, so reply delays run on the same clock as the back-offs.
    FakeHttpTransport m_transport { &m_scheduler };
    FakeBearerTokenProvider m_tokens;
    FakeRandom m_random;
    QList<qint64> m_sentAt; // fake-clock milliseconds of every request since the test began
    // The clock value when the current test began. Subtracting it makes each test's first request
    // read 0.
    qint64 m_start = 0;

    // Uses the default base URL. fetchUsageSendsAuthorisedGetAndDecodes passes an explicit one.
    AccountUsageService service() { return AccountUsageService(m_transport, m_tokens, m_scheduler, m_random); }

    // Answers the replies in order, the last one again once the list runs out.
    void script(const QList<FakeHttpTransport::Reply> &replies)
    {
        m_transport.responder = [this, replies](const HttpRequest &) {
            m_sentAt.append(m_scheduler.monotonicNow().count() - m_start);
            // The index is clamped to the last reply. With two replies, the third and every later
            // request get the second one.
            return replies.at(std::min<qsizetype>(m_sentAt.size() - 1, replies.size() - 1));
        };
    }
    static FakeHttpTransport::Reply answer(int status, const QByteArray &body)
    {
        return { HttpResponse { status, {}, body }, 0ms };
    }
    static FakeHttpTransport::Reply failure(Kind kind)
    {
        // The description "transport said no" becomes the error text for transport kinds that are
        // passed through as network errors.
        return { std::unexpected(TransportError { kind, QStringLiteral("transport said no") }), 0ms };
    }

    // Runs fetchUsage() to the end, letting the fake clock run through every back-off.
    BackendResult<AccountUsageResponse> fetch(AccountUsageService &usage)
    {
        TaskProbe probe(usage.fetchUsage());
        // 60 s is far more than the longest back-off, which is 1200 + 2400 ms at the highest
        // jitter.
        m_scheduler.advance(60s);
        if (!probe.isReady()) {
            qFatal("fetchUsage() did not finish");
        }
        return probe.result();
    }

private Q_SLOTS:
    void init()
    {
        m_transport.requests.clear();
        m_transport.responder = nullptr;
        m_sentAt.clear();
        m_start = m_scheduler.monotonicNow().count();
        m_tokens.answer = std::optional<QString>(QStringLiteral("token-1"));
        m_tokens.requests = 0;
        m_random.fractions.clear();
        m_random.calls.clear();
    }

    void fetchUsageSendsAuthorisedGetAndDecodes()
    {
        script({ answer(200, accountUsageBody()) });
        // The request URL is the base followed by /account/usage.
        AccountUsageService usage(m_transport, m_tokens, m_scheduler, m_random,
                                  QStringLiteral("http://127.0.0.1:9/api"));
        const auto result = fetch(usage);

        QVERIFY(result.has_value());
        QCOMPARE(result->user.username, QStringLiteral("ann"));
        QCOMPARE(result->usage.usedUsdMicros, 1200000);
        QCOMPARE(m_transport.requests.size(), 1);
        const HttpRequest &request = m_transport.requests.first();
        QCOMPARE(request.method, QByteArrayLiteral("GET"));
        QCOMPARE(request.url.toString(), QStringLiteral("http://127.0.0.1:9/api/account/usage"));
        QVERIFY(request.body.isEmpty());
        // The token is sent as the only header. A GET carries no body.
        QCOMPARE(request.headers, (QList<QPair<QByteArray, QByteArray>> { { "Authorization", "Bearer token-1" } }));
        QCOMPARE(m_tokens.requests, 1);
    }

    void answersMapToErrorsWithRetries_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Error>("expected");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<qint64>>("sentAt");

        const QByteArray errorBody = R"({"error":"forbidden","code":"no_access"})";
        const QList<qint64> once { 0 };
        // With no scripted fractions, the two waits are 1000 and 2000 ms, the same as a 0.5
        // fraction in backoffStaysWithinJitter. Three attempts are made in total.
        const QList<qint64> thrice { 0, 1000, 3000 };
        AccountUsageSummary blocked;
        blocked.windowDays = 30;
        blocked.monthlyAllowanceUsdMicros = 5000000;
        blocked.usedUsdMicros = 5000000;
        blocked.percentConsumed = 100;
        blocked.isHardBlocked = true;
        blocked.nextAvailableAt = QDateTime(QDate(2025, 3, 1), QTime(10, 15, 30), Qt::UTC);

        // 5xx replies are retried up to three attempts. 503 maps to serviceUnavailable and other
        // 5xx to serverError with the status code.
        QTest::newRow("500 with error body")
            << 500 << errorBody << Error::serverError(500) << QStringLiteral("Server error (500)") << thrice;
        QTest::newRow("502 empty") << 502 << QByteArray() << Error::serverError(502)
                                   << QStringLiteral("Server error (502)") << thrice;
        QTest::newRow("503 with error body")
            << 503 << errorBody << Error::serviceUnavailable() << QStringLiteral("Service unavailable") << thrice;
        QTest::newRow("503 empty") << 503 << QByteArray() << Error::serviceUnavailable()
                                   << QStringLiteral("Service unavailable") << thrice;
        // 401 is final at once and maps to unauthorized.
        QTest::newRow("401 with error body")
            << 401 << errorBody << Error::unauthorized() << QStringLiteral("Not authorized") << once;
        QTest::newRow("401 empty") << 401 << QByteArray() << Error::unauthorized() << QStringLiteral("Not authorized")
                                   << once;
        // A 403 is final only when the body holds a quota error with usage, which maps to
        // quotaExceeded. Any other 403 becomes a retried network error that carries the body's
        // error string, or "Request forbidden" if the body is empty.
        QTest::newRow("403 quota") << 403 << quotaBody() << Error::quotaExceeded(blocked)
                                   << QStringLiteral("Rolling 30-day translation budget exhausted") << once;
        QTest::newRow("403 error body") << 403 << errorBody << Error::networkError(QStringLiteral("forbidden"))
                                        << QStringLiteral("Network error: forbidden") << thrice;
        QTest::newRow("403 quota code without usage")
            << 403 << QByteArray(R"({"error":"quota_exceeded","message":"m"})")
            << Error::networkError(QStringLiteral("quota_exceeded")) << QStringLiteral("Network error: quota_exceeded")
            << thrice;
        QTest::newRow("403 empty") << 403 << QByteArray() << Error::networkError(QStringLiteral("Request forbidden"))
                                   << QStringLiteral("Network error: Request forbidden") << thrice;
        // An empty 404 is final as invalidResponse. A 404 with an error body is treated like the
        // 403 case and retried.
        QTest::newRow("404 empty") << 404 << QByteArray() << Error::invalidResponse()
                                   << QStringLiteral("Invalid response from server") << once;
        QTest::newRow("404 error body") << 404 << errorBody << Error::networkError(QStringLiteral("forbidden"))
                                        << QStringLiteral("Network error: forbidden") << thrice;
        // A 200 reply that fails to decode is final, with the decoder's message in the error.
        QTest::newRow("200 missing member")
            << 200 << QByteArray(R"({"user":{"id":"u","email":"e","username":"n","created_at":0}})")
            << Error::decodingError(QStringLiteral("Missing member \"usage\""))
            << QStringLiteral("Failed to parse response: Missing member \"usage\"") << once;
        // Redirects are not followed, so the HTML body is parsed as JSON and fails at its first
        // byte.
        QTest::newRow("302 unfollowed") << 302 << QByteArray("<html>moved</html>")
                                        << Error::decodingError(QStringLiteral("Invalid JSON at byte 1"))
                                        << QStringLiteral("Failed to parse response: Invalid JSON at byte 1") << once;
    }

    void answersMapToErrorsWithRetries()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Error, expected);
        QFETCH(QString, message);
        QFETCH(QList<qint64>, sentAt);

        script({ answer(status, body) });
        auto usage = service();
        const auto result = fetch(usage);

        QVERIFY(!result.has_value());
        QVERIFY(!result.error().isCancelled());
        QCOMPARE(result.error().error(), expected);
        QCOMPARE(result.error().message(), message);
        QCOMPARE(m_sentAt, sentAt);
        QCOMPARE(m_tokens.requests, 1); // retries reuse the token
    }

    void badBodiesEndInOneError_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Error::Kind>("kind");
        const auto decoding = Error::Kind::decodingError;
        // Each of these bodies ends after a single request, with no retry. Most give
        // decodingError.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"user\":\"\xC3\x28\xFF\"}") << decoding;
        QTest::newRow("truncated") << accountUsageBody().left(accountUsageBody().size() / 2) << decoding;
        QTest::newRow("nested 100000 deep") << QByteArray(100000, '[') + QByteArray(100000, ']') << decoding;
        // Nesting as deep as the response size cap allows must still end in a decoding error.
        QTest::newRow("nested to the size cap") << QByteArray(AccountUsageConfig::maxResponseBytes / 2, '[')
                + QByteArray(AccountUsageConfig::maxResponseBytes / 2, ']')
                                                << decoding;
        QTest::newRow("top level string") << QByteArray("\"usage\"") << decoding;
        QTest::newRow("empty") << QByteArray() << decoding;
        // This body is larger than the response cap, so it is refused as invalidResponse instead
        // of being decoded.
        QTest::newRow("50 MB") << QByteArray(R"({"user":")") + QByteArray(50 * 1024 * 1024, 'x') + "\"}"
                               << Error::Kind::invalidResponse;
    }

    void badBodiesEndInOneError()
    {
        QFETCH(QByteArray, body);
        QFETCH(Error::Kind, kind);
        script({ answer(200, body) });
        auto usage = service();
        const auto result = fetch(usage);

        QVERIFY(!result.has_value());
        QCOMPARE(result.error().error().kind(), kind);
        QVERIFY(!result.error().message().isEmpty());
        QCOMPARE(m_sentAt.size(), 1);
    }

    void recoversAfterOneWait()
    {
        // A 503 is followed by a 200, so exactly one back-off of 1000 ms happens before success.
        script({ answer(503, {}), answer(200, accountUsageBody()) });
        auto usage = service();
        const auto result = fetch(usage);

        QVERIFY(result.has_value());
        QCOMPARE(m_sentAt, (QList<qint64> { 0, 1000 }));
    }

    void transportFailuresAreClassified_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Error>("expected");
        QTest::addColumn<int>("attempts");

        const Error cannotConnect = Error::networkError(QStringLiteral("Cannot connect to server"));
        const Error insecure = Error::networkError(QStringLiteral("Secure connection failed"));
        const Error described = Error::networkError(QStringLiteral("transport said no"));
        QTest::newRow("timed out") << Kind::timedOut << Error::timeout() << 3;
        QTest::newRow("not connected") << Kind::notConnectedToInternet << Error::noInternetConnection() << 3;
        QTest::newRow("connection lost") << Kind::networkConnectionLost << Error::noInternetConnection() << 3;
        QTest::newRow("cannot connect") << Kind::cannotConnectToHost << cannotConnect << 3;
        QTest::newRow("host not found") << Kind::cannotFindHost << cannotConnect << 3;
        QTest::newRow("secure connection failed") << Kind::secureConnectionFailed << insecure << 3;
        QTest::newRow("certificate untrusted") << Kind::serverCertificateUntrusted << insecure << 3;
        QTest::newRow("cancelled by the transport") << Kind::cancelled << described << 3;
        QTest::newRow("other") << Kind::other << described << 3;
        // An oversized response is the only transport failure here that is not retried.
        QTest::newRow("response too large") << Kind::responseTooLarge << Error::invalidResponse() << 1;
    }

    void transportFailuresAreClassified()
    {
        QFETCH(Kind, kind);
        QFETCH(Error, expected);
        QFETCH(int, attempts);

        script({ failure(kind) });
        auto usage = service();
        const auto result = fetch(usage);

        QVERIFY(!result.has_value());
        QCOMPARE(result.error().error(), expected);
        QCOMPARE(m_sentAt.size(), attempts);
    }

    void thirdTimeoutIsFinal()
    {
        script({ failure(Kind::timedOut) });
        auto usage = service();
        const auto result = fetch(usage);

        QCOMPARE(result.error().message(), QStringLiteral("Request timed out"));
        QCOMPARE(m_sentAt, (QList<qint64> { 0, 1000, 3000 }));
    }

    void backoffStaysWithinJitter_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QList<qint64>>("sentAt");
        // The random source is asked for a value in [-0.2, 0.2], which scales each wait. At
        // fraction 0 the factor is -0.2, so the waits are 1000×0.8 = 800 and 2000×0.8 = 1600, and
        // requests go out at 0, 800 and 2400. At fraction 1 they go out at 0, 1200 and 3600.
        QTest::newRow("lowest") << 0.0 << QList<qint64> { 0, 800, 2400 };
        QTest::newRow("middle") << 0.5 << QList<qint64> { 0, 1000, 3000 };
        QTest::newRow("highest") << 1.0 << QList<qint64> { 0, 1200, 3600 };
    }

    void backoffStaysWithinJitter()
    {
        QFETCH(double, fraction);
        QFETCH(QList<qint64>, sentAt);
        m_random.fractions = { fraction, fraction };
        script({ answer(500, {}) });
        auto usage = service();
        fetch(usage);

        QCOMPARE(m_sentAt, sentAt);
        QCOMPARE(m_random.calls, (QList<QPair<double, double>> { { -0.2, 0.2 }, { -0.2, 0.2 } }));
    }

    void tokenFailuresSendNothing_data()
    {
        QTest::addColumn<bool>("noSession");
        QTest::addColumn<bool>("notAuthenticated");
        QTest::addColumn<Error>("expected");
        QTest::newRow("no session") << true << false << Error::notAuthenticated();
        QTest::newRow("auth says not authenticated") << false << true << Error::notAuthenticated();
        QTest::newRow("refresh failed") << false << false
                                        << Error::networkError(QStringLiteral("Network error: offline"));
    }

    void tokenFailuresSendNothing()
    {
        QFETCH(bool, noSession);
        QFETCH(bool, notAuthenticated);
        QFETCH(Error, expected);
        // The provider can report no session, a failure flagged as not authenticated, or another
        // failure whose message becomes a network error. In none of these cases is any request
        // sent.
        m_tokens.answer = noSession
            ? std::expected<std::optional<QString>, BearerTokenFailure>(std::nullopt)
            : std::unexpected(BearerTokenFailure { notAuthenticated, QStringLiteral("Network error: offline") });
        script({ answer(200, accountUsageBody()) });
        auto usage = service();
        const auto result = fetch(usage);

        QVERIFY(!result.has_value());
        QCOMPARE(result.error().error(), expected);
        QVERIFY(m_transport.requests.isEmpty());
    }

    void cancellingDuringWaitEndsAsCancelled()
    {
        script({ answer(500, {}) });
        auto usage = service();
        std::stop_source stop;
        // executeRequest is called directly so the test can supply its own stop token.
        HttpRequest request { "GET", APIConfig::url(APIConfig::accountUsagePath), {}, {}, stop.get_token() };
        TaskProbe probe(usage.executeRequest<AccountUsageResponse>(request));
        // The clock is now 500 ms into a wait of about a second after the first 500, so the task
        // is still waiting.
        m_scheduler.advance(500ms);
        QVERIFY(!probe.isReady());

        stop.request_stop();
        // request_stop finishes the task at once as cancelled and drops the pending timer.
        // Advancing the clock afterwards sends no retry.
        QVERIFY(probe.isReady());
        QVERIFY(!probe.result().has_value());
        QVERIFY(probe.result().error().isCancelled());
        QCOMPARE(m_scheduler.pendingCount(), 0);
        m_scheduler.advance(60s);
        QCOMPARE(m_sentAt.size(), 1);
    }

    void cancellingTheRealSchedulersWaitEndsAtOnce()
    {
        QtScheduler realScheduler;
        script({ answer(500, {}) });
        AccountUsageService usage(m_transport, m_tokens, realScheduler, m_random);
        std::stop_source stop;
        HttpRequest request { "GET", APIConfig::url(APIConfig::accountUsagePath), {}, {}, stop.get_token() };
        // The back-off is about a second; the stop comes on the next turn of the event loop.
        QTimer::singleShot(0, this, [&stop] { stop.request_stop(); });

        // waitFor runs the event loop until the task ends, which lets the zero-delay stop fire
        // during the real back-off.
        const auto result = QCoro::waitFor(usage.executeRequest<AccountUsageResponse>(request));

        QVERIFY(!result.has_value());
        QVERIFY(result.error().isCancelled());
        QCOMPARE(m_sentAt.size(), 1);
    }

    void cancelledTransportAfterStopIsCancellation()
    {
        std::stop_source stop;
        // The stop is requested before the transport reports cancelled, so the result counts as a
        // cancellation. When the transport reports cancelled without a stop, the error is a
        // retried network error instead.
        m_transport.responder = [&stop](const HttpRequest &) {
            stop.request_stop();
            return failure(Kind::cancelled);
        };
        auto usage = service();
        HttpRequest request { "GET", APIConfig::url(APIConfig::accountUsagePath), {}, {}, stop.get_token() };
        TaskProbe probe(usage.executeRequest<AccountUsageResponse>(request));

        QVERIFY(probe.isReady());
        QVERIFY(probe.result().error().isCancelled());
        QCOMPARE(m_transport.requests.size(), 1);
    }
};

QTEST_GUILESS_MAIN(AccountUsageServiceTest)
#include "tst_AccountUsageService.moc"
