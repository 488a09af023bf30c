/*
 * Exercises QtHttpTransport against real local servers. A QHttpServer with fixed routes gives
 * ordinary answers, RawServer gives peers that misbehave at the TCP level, and self-signed TLS
 * servers are built with the openssl command. Each test builds a request and sends it with send,
 * which blocks in an event loop until the transport's task completes. It then checks either the
 * response or the TransportError kind. The shared QHttpServer is routed once in initTestCase and
 * records what the echo route saw; idle and total timeouts are set per transport. Together the
 * tests pin that HTTP error statuses and redirects come back as answers, while timeouts, dropped
 * connections, refused ports, TLS trouble, oversized bodies and cancellation each map to their own
 * kind.
 */
#include "core/backend/QtHttpTransport.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QNetworkInterface>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTask>

using namespace kavel;
using namespace std::chrono_literals;
using Kind = TransportError::Kind;

namespace {

// A TCP peer on 127.0.0.1 that misbehaves in one chosen way once a request arrives.
class RawServer : public QObject
{
public:
    // silent never replies; notHttp sends a non-HTTP banner; truncated promises 100 body bytes,
    // sends five and hangs up; trickle promises 100000 bytes and sends one every 20 ms.
    enum class Behaviour { silent, notHttp, truncated, trickle };

    explicit RawServer(Behaviour behaviour)
        : m_behaviour(behaviour)
    {
        // No port is given, so the system picks a free one, which port() reads back.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Each socket answers whenever data arrives; the request is read and discarded,
                // since only its arrival matters.
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }

private:
    void answer(QTcpSocket *socket)
    {
        socket->readAll();
        switch (m_behaviour) {
        case Behaviour::silent:
            break;
        case Behaviour::notHttp:
            socket->write("SSH-2.0-OpenSSH_9.2\r\nnot a web server at all\r\n\r\n");
            break;
        case Behaviour::truncated:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"use");
            socket->disconnectFromHost();
            break;
        case Behaviour::trickle:
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
            // The timer is a child of the socket, so it goes away with it. At one byte per 20 ms
            // the promised 100000 bytes would take over half an hour, so only a total timeout can
            // end the request, while the steady bytes keep an idle timeout from firing.
            auto *drip = new QTimer(socket);
            connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
            drip->start(20ms);
            break;
        }
    }

    Behaviour m_behaviour;
    QTcpServer m_server;
};

struct SelfSigned
{
    QSslCertificate certificate;
    QSslKey key;
    // selfSigned returns both parts null when generation fails, and every caller verifies this
    // before use.
    bool isValid() const { return !certificate.isNull() && !key.isNull(); }
};

// A throw-away self-signed certificate for the given subject alternative names, which no client trusts.
SelfSigned selfSigned(const QStringList &alternativeNames)
{
    // The directory and its files are removed when the function returns, after both files have
    // been read into memory.
    QTemporaryDir directory;
    const QString certificatePath = directory.filePath(QStringLiteral("cert.pem"));
    const QString keyPath = directory.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    // Creates an unencrypted RSA key and a one-day certificate in one step, with the given names
    // joined into the subjectAltName extension.
    openssl.start(QStringLiteral("openssl"),
                  { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                    QStringLiteral("subjectAltName=") + alternativeNames.join(QLatin1Char(',')),
                    QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certificatePath });
    const SelfSigned none { QSslCertificate(), QSslKey() };
    // The wait lasts up to 30 seconds; a timeout, a failure to start or a non-zero exit all yield
    // the empty pair.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        return none;
    }
    QFile certificateFile(certificatePath);
    QFile keyFile(keyPath);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        return none;
    }
    return { QSslCertificate(&certificateFile), QSslKey(&keyFile, QSsl::Rsa) };
}

// Only the URL is set; method, headers and body keep HttpRequest's defaults, and callers change
// them where needed.
HttpRequest get(quint16 port, const QString &path, const QString &scheme = QStringLiteral("http"))
{
    HttpRequest request;
    request.url = QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port).arg(path));
    return request;
}

} // namespace

class QtHttpTransportTest : public QObject
{
    Q_OBJECT

private:
    // One server is shared by every test function, and the m_seen fields hold whatever the echo
    // route last received.
    QHttpServer m_server;
    quint16 m_port = 0;
    QByteArray m_seenBody;
    QByteArray m_seenAuthorization;
    QHttpServerRequest::Method m_seenMethod {};

    static std::expected<HttpResponse, TransportError> send(QtHttpTransport &transport, HttpRequest request)
    {
        // waitFor runs an event loop until the task finishes, which keeps the servers on this same
        // thread answering while the test waits.
        return QCoro::waitFor(transport.send(std::move(request)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server.route(QStringLiteral("/echo"), [this](const QHttpServerRequest &request) {
            m_seenBody = request.body();
            m_seenAuthorization = request.value("Authorization");
            m_seenMethod = request.method();
            QHttpServerResponse response("application/json", QByteArrayLiteral(R"({"ok":true})"));
            response.setHeader("X-Kavel", "1");
            return response;
        });
        // The path segment becomes the status to answer with. A 302 also gets a Location pointing
        // at /echo, so a client that followed it would reach a route answering 200.
        m_server.route(QStringLiteral("/status/<arg>"), [](int status) {
            QHttpServerResponse response("application/json", QByteArrayLiteral(R"({"error":"nope"})"),
                                         QHttpServerResponse::StatusCode(status));
            if (status == 302) {
                response.setHeader("Location", "/echo");
            }
            return response;
        });
        // Fifty mebibytes of spaces, which the transport must refuse as too large.
        m_server.route(QStringLiteral("/big"),
                       [] { return QHttpServerResponse("application/json", QByteArray(50 * 1024 * 1024, ' ')); });
        // listen returns the chosen port, or 0 on failure.
        m_port = m_server.listen(QHostAddress::LocalHost);
        QVERIFY(m_port != 0);
    }

    void successCarriesStatusHeadersAndBody()
    {
        QtHttpTransport transport;
        HttpRequest request = get(m_port, QStringLiteral("/echo"));
        request.method = "POST";
        request.headers = { { "Authorization", "Bearer t" }, { "Content-Type", "application/json" } };
        request.body = R"({"text":"hej"})";

        const auto result = send(transport, request);

        if (!result) {
            QFAIL(qPrintable(result.error().description));
        }
        QCOMPARE(result->status, 200);
        QCOMPARE(result->body, QByteArrayLiteral(R"({"ok":true})"));
        // Headers are a list of pairs, so contains matches the exact name and value together.
        QVERIFY(result->headers.contains(QPair<QByteArray, QByteArray>("X-Kavel", "1")));
        QCOMPARE(m_seenMethod, QHttpServerRequest::Method::Post);
        QCOMPARE(m_seenAuthorization, QByteArrayLiteral("Bearer t"));
        QCOMPARE(m_seenBody, request.body);
    }

    void errorStatusesAreAnswersAndRedirectsStay_data()
    {
        QTest::addColumn<int>("status");
        // The 302 must come back as itself with its own body, not be followed to /echo.
        for (int status : { 302, 400, 401, 403, 404, 500, 503 }) {
            QTest::addRow("%d", status) << status;
        }
    }

    void errorStatusesAreAnswersAndRedirectsStay()
    {
        QFETCH(int, status);
        QtHttpTransport transport;
        const auto result = send(transport, get(m_port, QStringLiteral("/status/%1").arg(status)));

        if (!result) {
            QFAIL(qPrintable(result.error().description));
        }
        // Error statuses are answers, not transport failures, and their bodies come back too.
        QCOMPARE(result->status, status);
        QCOMPARE(result->body, QByteArrayLiteral(R"({"error":"nope"})"));
    }

    void failuresHaveTheirKind_data()
    {
        QTest::addColumn<int>("behaviour"); // RawServer::Behaviour, or -1 for a refused port
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<int>("totalMs");
        QTest::addColumn<Kind>("kind");

        // The 200 ms idle limit ends a request to a silent peer long before the 5 s total.
        QTest::newRow("accepts and never answers")
            << int(RawServer::Behaviour::silent) << 200 << 5000 << Kind::timedOut;
        // Here the idle limit is long and the total short; the trickle keeps data flowing, so only
        // the 300 ms total can fire.
        QTest::newRow("answers too slowly overall")
            << int(RawServer::Behaviour::trickle) << 5000 << 300 << Kind::timedOut;
        // Qt reports a peer that is not speaking HTTP as a closed connection.
        QTest::newRow("not HTTP") << int(RawServer::Behaviour::notHttp) << 5000 << 10000 << Kind::networkConnectionLost;
        QTest::newRow("closes mid-body") << int(RawServer::Behaviour::truncated) << 5000 << 10000
                                         << Kind::networkConnectionLost;
        // -1 selects a port that was listening a moment ago but no longer is.
        QTest::newRow("refused port") << -1 << 5000 << 10000 << Kind::cannotConnectToHost;
    }

    void failuresHaveTheirKind()
    {
        QFETCH(int, behaviour);
        QFETCH(int, idleMs);
        QFETCH(int, totalMs);
        QFETCH(Kind, kind);

        quint16 port = 0;
        std::unique_ptr<RawServer> raw;
        if (behaviour >= 0) {
            raw = std::make_unique<RawServer>(RawServer::Behaviour(behaviour));
            port = raw->port();
        } else {
            // Listening obtains a free port from the system, and the server closes when it leaves
            // this scope, so connecting to that port is refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            port = closed.serverPort();
        }
        // The first argument is the idle timeout and the second the total timeout.
        QtHttpTransport transport { std::chrono::milliseconds(idleMs), std::chrono::milliseconds(totalMs) };
        const auto result = send(transport, get(port, QStringLiteral("/account/usage")));

        QVERIFY(!result.has_value());
        QCOMPARE(result.error().kind, kind);
        // Each failure must also carry a readable description.
        QVERIFY(!result.error().description.isEmpty());
    }

    void tlsFailuresHaveTheirKind()
    {
        const SelfSigned tls = selfSigned({ QStringLiteral("IP:127.0.0.1") });
        QVERIFY(tls.isValid());
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(tls.certificate);
        configuration.setPrivateKey(tls.key);
        // The certificate names this address but sits in no trust store, so the handshake must
        // fail as untrusted.
        QSslServer untrusted;
        untrusted.setSslConfiguration(configuration);
        QVERIFY(untrusted.listen(QHostAddress::LocalHost));

        QtHttpTransport transport { 5s, 10s };
        const auto selfSigned
            = send(transport, get(untrusted.serverPort(), QStringLiteral("/"), QStringLiteral("https")));
        QVERIFY(!selfSigned.has_value());
        QCOMPARE(selfSigned.error().kind, Kind::serverCertificateUntrusted);

        // An https request to a plain TCP peer that answers with non-TLS text fails the handshake
        // itself, which is a different kind from an untrusted certificate.
        RawServer plain(RawServer::Behaviour::notHttp);
        const auto noTls = send(transport, get(plain.port(), QStringLiteral("/"), QStringLiteral("https")));
        QVERIFY(!noTls.has_value());
        QCOMPARE(noTls.error().kind, Kind::secureConnectionFailed);
    }

    // The same certificate, valid for both addresses, vouches for the loopback one only.
    void extraCertificateIsTrustedOnLoopbackOnly()
    {
        QHostAddress outside;
        // Takes the first non-loopback IPv4 address, if there is one, so the certificate can name
        // it as well.
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
                outside = address;
                break;
            }
        }
        QStringList names { QStringLiteral("IP:127.0.0.1") };
        if (!outside.isNull()) {
            names.append(QStringLiteral("IP:") + outside.toString());
        }
        const SelfSigned tls = selfSigned(names);
        QVERIFY(tls.isValid());
        QHttpServer server;
        server.route(QStringLiteral("/hello"),
                     [] { return QHttpServerResponse("text/plain", QByteArrayLiteral("hi")); });
        // The same server answers TLS with this one certificate on every address it listens on.
        server.sslSetup(tls.certificate, tls.key);
        const quint16 loopbackPort = server.listen(QHostAddress::LocalHost);
        QVERIFY(loopbackPort != 0);

        QtHttpTransport transport { 5s, 10s };
        // After this, the loopback request must succeed. The outside request below presents the
        // same certificate, whose names cover that address too, and must still be refused.
        transport.trustOnLoopback({ tls.certificate });
        const auto trusted = send(transport, get(loopbackPort, QStringLiteral("/hello"), QStringLiteral("https")));
        QVERIFY2(trusted.has_value(), trusted ? "" : qPrintable(trusted.error().description));
        QCOMPARE(trusted->status, 200);
        QCOMPARE(trusted->body, QByteArrayLiteral("hi"));

        if (outside.isNull()) {
            // The loopback half has already passed by this point; only the outside half needs a
            // second address.
            QSKIP("This machine has no address outside loopback");
        }
        // A second listen on the same server adds the outside address.
        const quint16 outsidePort = server.listen(outside);
        QVERIFY(outsidePort != 0);
        HttpRequest request;
        request.url = QUrl(QStringLiteral("https://%1:%2/hello").arg(outside.toString()).arg(outsidePort));
        const auto refused = send(transport, request);
        QVERIFY(!refused.has_value());
        QCOMPARE(refused.error().kind, Kind::serverCertificateUntrusted);
    }

    void oversizedBodyIsRefused()
    {
        QtHttpTransport transport;
        // /big answers with 50 MiB, which must fail as responseTooLarge rather than be returned.
        const auto result = send(transport, get(m_port, QStringLiteral("/big")));

        QVERIFY(!result.has_value());
        QCOMPARE(result.error().kind, Kind::responseTooLarge);
    }

    void cancellingIsNotATimeout()
    {
        RawServer silent(RawServer::Behaviour::silent);
        // Timeouts of 10 and 20 s are far longer than the 100 ms before the stop, so only
        // cancellation can end the request.
        QtHttpTransport transport { 10s, 20s };
        std::stop_source stop;
        HttpRequest request = get(silent.port(), QStringLiteral("/account/usage"));
        request.cancellation = stop.get_token();
        // The single shot fires inside send's event loop, 100 ms in, while stop is still in scope.
        QTimer::singleShot(100ms, this, [&stop] { stop.request_stop(); });

        const auto result = send(transport, request);

        QVERIFY(!result.has_value());
        // Cancellation is reported as its own kind, not as timedOut.
        QCOMPARE(result.error().kind, Kind::cancelled);
    }
};

QTEST_GUILESS_MAIN(QtHttpTransportTest)
#include "tst_QtHttpTransport.moc"
