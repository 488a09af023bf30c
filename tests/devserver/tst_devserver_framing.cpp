/*
 * Tests how the development server splits the HTTP byte stream into requests and guards its
 * connections. RequestFramer is driven directly, fed both as one block and one byte at a time. The
 * running server is then probed through raw sockets for oversize bodies, idle timeouts, the
 * connection limit, HEAD answers, clients that vanish mid-request and pipelined requests after a
 * closing one. SlowEngine answers only after a 300 ms timer, so a client can disconnect while the
 * engine is still working. rawExchange sends bytes and reports what came back and whether the
 * server closed, waiting at most answerWaitMs.
 */
#include "DevServerHarness.h"

#include "devserver/RequestFramer.h"

#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace kavel::testing;
using kavel::devserver::DevServerConfig;
using kavel::devserver::RequestFramer;

namespace {

// Upper bound in milliseconds on every wait for an answer or close; a hung server fails the test
// instead of blocking it.
constexpr int answerWaitMs = 5'000;

// Answers a while after it is asked, like a remote model.
class SlowEngine : public kavel::devserver::TranslationEngine
{
public:
    // Echoes the text back as its own translation after 300 ms. The timer is tied to m_context, so
    // once the engine is destroyed a pending callback no longer runs.
    void translate(const QString &text, const std::optional<QString> &, const kavel::devserver::LanguageInfo &,
                   const kavel::devserver::LanguageInfo &, TranslationDone done) override
    {
        QTimer::singleShot(300, &m_context, [text, done] { done(kavel::devserver::EngineTranslation { text, {} }); });
    }
    void verify(const QString &, const kavel::devserver::LanguageInfo &, const QString &,
                VerificationDone done) override
    {
        // Answers an empty JSON object after the same 300 ms delay.
        QTimer::singleShot(300, &m_context, [done] { done(QStringLiteral("{}")); });
    }
    kavel::devserver::EngineIdentity identity() const override { return { QStringLiteral("tokens"), {}, {} }; }

private:
    QObject m_context;
};

// Bytes before the first CRLF. With no CRLF, indexOf gives -1 and left returns the whole array, so
// an empty or odd answer still fails the comparison visibly.
QByteArray statusLine(const QByteArray &received)
{
    return received.left(received.indexOf("\r\n"));
}

} // namespace

// Lets the Verdict enum be a QTest data column.
Q_DECLARE_METATYPE(RequestFramer::Verdict)

class DevServerFramingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // All rows run against a body limit of 100 bytes. "body counted" reads exactly 5 bytes
    // ("hello"), so the GET after them completes as a second request. The chunked row sends two
    // chunks of 0x40, which is 64 bytes each; 128 exceeds 100, so it is refused at the second size
    // line before that chunk's data arrives. The 70 KiB header line overruns the head limit even
    // though no body was ever declared.
    void framerFollowsTheStream_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<RequestFramer::Verdict>("verdict");
        QTest::addColumn<int>("completed");
        QTest::addColumn<bool>("atBoundary");
        using V = RequestFramer::Verdict;
        const QByteArray get = "GET /a HTTP/1.1\r\nHost: x\r\n\r\n";
        QTest::newRow("one request") << get << V::ok << 1 << true;
        QTest::newRow("pipelined with blank line between") << get + "\r\n" + get << V::ok << 2 << true;
        QTest::newRow("bare LF head") << QByteArray("GET / HTTP/1.1\nHost: x\n\n") << V::ok << 1 << true;
        QTest::newRow("head not finished") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n") << V::ok << 0 << false;
        QTest::newRow("body counted") << QByteArray(
            "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhelloGET / HTTP/1.1\r\n\r\n")
                                      << V::ok << 2 << true;
        QTest::newRow("body still arriving")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhel") << V::ok << 0 << false;
        QTest::newRow("declared body over the limit")
            << QByteArray("POST / HTTP/1.1\r\ncontent-length: 101\r\n\r\n") << V::bodyTooLarge << 0 << false;
        QTest::newRow("declared body beyond 64 bits")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n") << V::bodyTooLarge << 0
            << false;
        QTest::newRow("chunked within the limit") << QByteArray(
            "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\n0\r\nX-T: 1\r\n\r\n")
                                                  << V::ok << 1 << true;
        QTest::newRow("chunked total over the limit")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n") + QByteArray(64, 'a')
                + "\r\n40\r\n"
            << V::bodyTooLarge << 0 << false;
        QTest::newRow("chunk size beyond 64 bits")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\n")
            << V::bodyTooLarge << 0 << false;
        QTest::newRow("chunk size not hex")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << V::malformed << 0 << false;
        QTest::newRow("length not a number")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n") << V::malformed << 0 << false;
        QTest::newRow("two different lengths")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n") << V::malformed << 0
            << false;
        QTest::newRow("length and chunked")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n") << V::malformed
            << 0 << false;
        QTest::newRow("endless head") << QByteArray("GET / HTTP/1.1\r\nX: ") + QByteArray(70 * 1024, 'a')
                                      << V::headTooLarge << 0 << false;
    }

    // Only completed requests, the verdict and the boundary flag are compared; the boundary flag
    // is checked only when the verdict is ok.
    void framerFollowsTheStream()
    {
        QFETCH(QByteArray, stream);
        QFETCH(RequestFramer::Verdict, verdict);
        QFETCH(int, completed);
        QFETCH(bool, atBoundary);
        // Whole, and a byte at a time: where the network splits the stream must not matter.
        RequestFramer whole(100);
        RequestFramer bytewise(100);
        whole.feed(stream);
        // One-byte feeds hit every possible split point: mid-CRLF, mid-header, mid-chunk size.
        for (const char byte : stream) {
            bytewise.feed(QByteArrayView(&byte, 1));
        }
        for (const RequestFramer *framer : { &whole, &bytewise }) {
            QCOMPARE(framer->verdict(), verdict);
            QCOMPARE(framer->completed(), completed);
            if (verdict == RequestFramer::Verdict::ok) {
                QCOMPARE(framer->atBoundary(), atBoundary);
            }
        }
    }

    // Content-Length 536870912 is 512 MiB, and chunk size 0x200000 is 2 MiB; both heads are
    // followed by only a few body bytes.
    void oversizedBodiesAreRefusedFromTheirHead_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("content length") << QByteArray("POST /api/auth/login HTTP/1.1\r\nHost: x\r\n"
                                                      "Content-Length: 536870912\r\n\r\n{\"email\":");
        QTest::newRow("chunked") << QByteArray("POST /api/auth/login HTTP/1.1\r\nHost: x\r\n"
                                               "Transfer-Encoding: chunked\r\n\r\n200000\r\n{\"email\":");
    }

    void oversizedBodiesAreRefusedFromTheirHead()
    {
        QFETCH(QByteArray, head);
        DevServerHarness harness;
        // Only the head is sent: the answer must not wait for a body that never comes.
        const RawExchange exchange = rawExchange(harness.server().port(), head, answerWaitMs);
        // The server answers 413 and closes as soon as the head is read.
        QVERIFY(exchange.closed);
        QCOMPARE(statusLine(exchange.received), QByteArray("HTTP/1.1 413 Payload Too Large"));
        QVERIFY(exchange.received.contains("payload_too_large"));
        // A later normal request still gets its 404, so the refusal left the server running.
        QCOMPARE(harness.get(QStringLiteral("/api/nowhere")).status, 404);
    }

    // With a 300 ms idle timeout, a head that never finishes gets a 408 and the connection is
    // closed.
    void incompleteRequestsTimeOut()
    {
        DevServerHarness harness([](DevServerConfig &config) { config.idleTimeoutMs = 300; });
        const RawExchange partial
            = rawExchange(harness.server().port(), "GET /api/auth/me HTTP/1.1\r\nHost: x\r\n", answerWaitMs);
        QVERIFY(partial.closed);
        QCOMPARE(statusLine(partial.received), QByteArray("HTTP/1.1 408 Request Timeout"));

        // A client dribbling a byte now and then does not keep its request alive.
        QTcpSocket dribbler;
        bool closed = false;
        QByteArray received;
        connect(&dribbler, &QTcpSocket::disconnected, this, [&closed] { closed = true; });
        connect(&dribbler, &QTcpSocket::readyRead, this, [&] { received += dribbler.readAll(); });
        dribbler.connectToHost(QHostAddress::LocalHost, harness.server().port());
        // Sending 74 bytes at 50 ms each would take about 3.7 s. Each gap is shorter than 300 ms,
        // so a 408 shows the deadline is not reset by every byte that arrives.
        const QByteArray request = "GET /api/auth/me HTTP/1.1\r\nHost: x\r\nX-Slow: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
        // Stops writing as soon as the server has closed.
        for (qsizetype i = 0; i < request.size() && !closed; ++i) {
            dribbler.write(request.mid(i, 1));
            QTest::qWait(50);
        }
        QTRY_VERIFY_WITH_TIMEOUT(closed, answerWaitMs);
        QVERIFY2(received.startsWith("HTTP/1.1 408"), received.constData());
    }

    // With the limit at 3, three held sockets fill every slot. The pause lets the server accept
    // them before a fourth client is refused with 503 and closed.
    void connectionsBeyondTheLimitAreTurnedAway()
    {
        DevServerHarness harness([](DevServerConfig &config) { config.maxConnections = 3; });
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<QTcpSocket>());
            held.back()->connectToHost(QHostAddress::LocalHost, harness.server().port());
            QTRY_VERIFY(held.back()->state() == QAbstractSocket::ConnectedState);
        }
        QTest::qWait(100);
        const RawExchange refused
            = rawExchange(harness.server().port(), "GET /api/nowhere HTTP/1.1\r\nHost: x\r\n\r\n", answerWaitMs);
        QVERIFY(refused.closed);
        QCOMPARE(statusLine(refused.received), QByteArray("HTTP/1.1 503 Service Unavailable"));
        // Aborting one held socket and waiting frees a slot, so the next client is served
        // normally.
        held.front()->abort();
        held.erase(held.begin());
        QTest::qWait(100);
        const RawExchange served = rawExchange(
            harness.server().port(), "GET /api/nowhere HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", answerWaitMs);
        QCOMPARE(statusLine(served.received), QByteArray("HTTP/1.1 404 Not Found"));
    }

    // A HEAD request is answered 405 with a Content-Length header but no body bytes. That is why
    // the pipelined GET's answer must begin right after the blank line.
    void headAnswersCarryNoBody()
    {
        DevServerHarness harness;
        // Pipelined: the second answer must start right after the first one's headers.
        const RawExchange exchange = rawExchange(harness.server().port(),
                                                 "HEAD /api/auth/me HTTP/1.1\r\nHost: x\r\n\r\n"
                                                 "GET /api/nowhere HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                                                 answerWaitMs);
        QVERIFY(exchange.closed);
        const qsizetype headEnd = exchange.received.indexOf("\r\n\r\n");
        QVERIFY(headEnd > 0);
        QVERIFY2(exchange.received.startsWith("HTTP/1.1 405"), exchange.received.constData());
        QVERIFY(exchange.received.left(headEnd).contains("Content-Length: "));
        QVERIFY2(exchange.received.mid(headEnd + 4).startsWith("HTTP/1.1 404"), exchange.received.constData());
    }

    // The client leaves at about 100 ms, before SlowEngine's 300 ms answer. The 600 ms wait lets
    // that answer fire, and usage must still be 0.
    void aClientGoneBeforeTheEngineAnsweredIsNotCharged()
    {
        DevServerHarness harness({}, std::make_unique<SlowEngine>());
        const QString token = harness.signUp(QStringLiteral("g@example.se"), QStringLiteral("g"));
        const QByteArray body = R"({"text":"house","source_language":"EN","target_language":"DE"})";
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, harness.server().port());
        QTRY_VERIFY(client.state() == QAbstractSocket::ConnectedState);
        // Written by hand on a raw socket, because the client must be able to abort mid-request.
        client.write(
            "POST /api/translations/translate-sentence HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
            "Authorization: Bearer "
            + token.toLatin1() + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QVERIFY(client.waitForBytesWritten(answerWaitMs));
        QTest::qWait(100);
        client.abort();
        QTest::qWait(600);
        const HttpResult usage = harness.get(QStringLiteral("/api/account/usage"), token);
        QCOMPARE(integer(usage.json["usage"]["used_usd_micros"]), 0);
        // A client that stays gets its answer and pays for it.
        const HttpResult answered
            = harness.post(QStringLiteral("/api/translations/translate-sentence"),
                           { { "text", "house" }, { "source_language", "EN" }, { "target_language", "DE" } }, token);
        QCOMPARE(answered.status, 200);
        QCOMPARE(integer(harness.get(QStringLiteral("/api/account/usage"), token).json["usage"]["used_usd_micros"]),
                 harness.config().priceTranslateSentenceUsdMicros);
    }

    // Four pipelined requests; the first carries Connection: close. Exactly one status line comes
    // back and only one translate-word price is charged, so the three after it were not even run.
    void requestsAfterAClosingOneAreNeitherAnsweredNorCharged()
    {
        DevServerHarness harness;
        const QString token = harness.signUp(QStringLiteral("c@example.se"), QStringLiteral("c"));
        const QByteArray body = R"({"text":"house","source_language":"EN","target_language":"DE"})";
        const QByteArray request = "POST /api/translations/translate-word HTTP/1.1\r\nHost: x\r\n"
                                   "Content-Type: application/json\r\nAuthorization: Bearer "
            + token.toLatin1() + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        const QByteArray closing = request + "Connection: close\r\n\r\n" + body;
        const QByteArray plain = request + "\r\n" + body;
        const RawExchange exchange
            = rawExchange(harness.server().port(), closing + plain + plain + plain, answerWaitMs);
        QVERIFY(exchange.closed);
        QCOMPARE(exchange.received.count("HTTP/1.1 "), 1);
        QVERIFY(exchange.received.startsWith("HTTP/1.1 200"));
        const HttpResult usage = harness.get(QStringLiteral("/api/account/usage"), token);
        QCOMPARE(integer(usage.json["usage"]["used_usd_micros"]), harness.config().priceTranslateWordUsdMicros);
    }
};

QTEST_GUILESS_MAIN(DevServerFramingTest)
#include "tst_devserver_framing.moc"
