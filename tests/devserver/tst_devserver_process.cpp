/*
 * Launches the real dev server binary, named by KAVEL_DEVSERVER_BINARY, as a child process and
 * checks its behaviour over real sockets. The tests cover help and flag parsing, loopback-only
 * listening, hooks that inject statuses, drops, delays and clock jumps, pipelined answer order,
 * shutdown with requests in flight, TLS with a generated certificate, the config file, and idle
 * timeouts. ServerProcess owns a temporary directory holding the database and fixture
 * dictionaries, starts the server on port 0 and learns the chosen ports from the lines the server
 * prints to standard output. Each test slot builds its own ServerProcess, so no two tests share a
 * database.
 */
#include "DevServerHarness.h"

#include <QNetworkInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

using namespace kavel::testing;
using nlohmann::json;

namespace {

// Upper bound for every wait in these tests; waits normally end as soon as the awaited signal or
// reply arrives.
constexpr int startWaitMs = 20'000;

// The real kavel-devserver executable on an ephemeral port.
class ServerProcess
{
public:
    // Builds the server's dictionary folder, starts the binary with port 0 so the system picks a
    // free port, then blocks until the expected startup lines have been read from standard output.
    explicit ServerProcess(const QStringList &extraArguments)
    {
        QDir().mkpath(m_directory.filePath(QStringLiteral("dict")));
        writeFixtureDictionaries(m_directory.filePath(QStringLiteral("dict")));
        m_process.setProgram(qEnvironmentVariable("KAVEL_DEVSERVER_BINARY"));
        m_process.setArguments(
            QStringList { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--database"),
                          m_directory.filePath(QStringLiteral("db.sqlite")), QStringLiteral("--dictionaries"),
                          m_directory.filePath(QStringLiteral("dict")) }
            + extraArguments);
        m_process.start();
        // With --tls-generate the server prints a second line, tls_port=, after port=, so two
        // newlines must be seen before parsing.
        const int expectedLines = extraArguments.contains(QStringLiteral("--tls-generate")) ? 2 : 1;
        QSignalSpy output(&m_process, &QProcess::readyReadStandardOutput);
        // The spy is checked before waiting because readyRead may already have fired between
        // reads. If the wait times out the loop ends with port still 0, which the tests assert
        // against.
        while (m_stdout.count('\n') < expectedLines && (!output.isEmpty() || output.wait(startWaitMs))) {
            // Clearing lets the next pass tell whether a new readyRead arrived.
            output.clear();
            m_stdout += m_process.readAllStandardOutput();
        }
        for (const QByteArray &line : m_stdout.split('\n')) {
            if (line.startsWith("port=")) {
                // mid(5) skips "port=", so "port=41234" gives 41234. A "tls_port=" line does not
                // start with "port=" and falls through to the next branch.
                port = static_cast<quint16>(line.mid(5).toUInt());
            } else if (line.startsWith("tls_port=")) {
                // mid(9) skips the nine characters of "tls_port=".
                tlsPort = static_cast<quint16>(line.mid(9).toUInt());
            }
        }
    }
    QString filePath(const QString &name) const { return m_directory.filePath(name); }
    // Runs before the members are destroyed, so the process is stopped before the temporary
    // directory is deleted. A server that ignores SIGTERM for 5 s is killed.
    ~ServerProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5'000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)); }
    // Sends SIGTERM; the exit code, or -1 when the process is still running after waitMs.
    int terminate(int waitMs)
    {
        m_process.terminate();
        // A crash also yields -1, because exitCode is only used for a normal exit.
        return m_process.waitForFinished(waitMs) && m_process.exitStatus() == QProcess::NormalExit
            ? m_process.exitCode()
            : -1;
    }

    // Stays 0 when the startup line never arrived; tlsPort stays 0 without --tls-generate.
    quint16 port = 0;
    quint16 tlsPort = 0;

private:
    QTemporaryDir m_directory;
    QProcess m_process;
    QByteArray m_stdout;
};

// Shared Content-Type header for every JSON request body.
const QList<QPair<QByteArray, QByteArray>> jsonHeaders { { "Content-Type", "application/json" } };

// Registers a fixed user and returns its bearer token, or an empty string when the answer is not
// an object with a token. Each ServerProcess has a fresh database, so the fixed email cannot
// collide.
QString signUp(QNetworkAccessManager &network, const ServerProcess &server)
{
    const HttpResult result
        = httpCall(network, "POST", server.url(QStringLiteral("/api/auth/signup")),
                   R"({"email":"p@example.se","username":"p","password":"correct horse"})", jsonHeaders);
    return result.json.is_object() && result.json.contains("token") ? text(result.json["token"]) : QString();
}

// Translates one fixed word with the given token; the hook tests target this path.
HttpResult translate(QNetworkAccessManager &network, const ServerProcess &server, const QString &token)
{
    return httpCall(network, "POST", server.url(QStringLiteral("/api/translations/translate-word")),
                    R"({"text":"hus","source_language":"SV","target_language":"EN"})",
                    { { "Content-Type", "application/json" }, { "Authorization", "Bearer " + token.toLatin1() } });
}

} // namespace

class DevServerProcessTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The silent-connection test holds a thousand sockets in this process.
        rlimit limit {};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
        // Only the soft limit can be raised without privilege, and only up to the hard limit.
        limit.rlim_cur = limit.rlim_max;
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }

    // The help text must name each flag and the port environment variable, and a non-numeric
    // --allowance must end the process with a non-zero exit code.
    void helpDocumentsTheFlags()
    {
        QProcess help;
        help.start(qEnvironmentVariable("KAVEL_DEVSERVER_BINARY"), { QStringLiteral("--help") });
        QVERIFY(help.waitForFinished(startWaitMs));
        QCOMPARE(help.exitCode(), 0);
        const QString text = QString::fromUtf8(help.readAllStandardOutput());
        for (const char *expected : { "--port", "--database", "--allowance", "--price-translate-word", "--engine",
                                      "--chat-base-url", "--enable-test-hooks", "KAVEL_DEVSERVER_PORT" }) {
            QVERIFY2(text.contains(QLatin1StringView(expected)), expected);
        }
        QProcess wrong;
        wrong.start(qEnvironmentVariable("KAVEL_DEVSERVER_BINARY"),
                    { QStringLiteral("--allowance"), QStringLiteral("lots") });
        QVERIFY(wrong.waitForFinished(startWaitMs));
        QVERIFY(wrong.exitCode() != 0);
    }

    // Without --enable-test-hooks the hook endpoint must answer 404.
    void testHooksNeedTheFlagAndListeningIsLocal()
    {
        ServerProcess server({});
        QVERIFY(server.port != 0);
        QNetworkAccessManager network;
        const HttpResult hook = httpCall(network, "POST", server.url(QStringLiteral("/test/hooks")),
                                         R"({"path":"/api/auth/me","status":503})", jsonHeaders);
        QCOMPARE(hook.status, 404);
        // A connection to each non-loopback IPv4 address of this machine must be refused, which
        // shows the server listens on loopback only; IPv6 addresses are skipped.
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol) {
                continue;
            }
            QTcpSocket outside;
            QSignalSpy failed(&outside, &QTcpSocket::errorOccurred);
            outside.connectToHost(address, server.port);
            QVERIFY(failed.wait(startWaitMs));
            QCOMPARE(outside.error(), QAbstractSocket::ConnectionRefusedError);
        }
    }

    // The token lifetime is set to 3600 s so that a single clock advance of 3600 s later expires
    // the token.
    void injectedFailuresDelaysAndClock()
    {
        ServerProcess server(
            { QStringLiteral("--enable-test-hooks"), QStringLiteral("--token-lifetime"), QStringLiteral("3600") });
        QNetworkAccessManager network;
        const QString token = signUp(network, server);
        QVERIFY(!token.isEmpty());
        const QUrl hooks = server.url(QStringLiteral("/test/hooks"));
        // The hook fails the next two translate calls with 503; the third call succeeds, showing
        // the count is honoured.
        QCOMPARE(httpCall(network, "POST", hooks,
                          R"({"path":"/api/translations/translate-word","status":503,"times":2})", jsonHeaders)
                     .status,
                 200);
        for (int i = 0; i < 2; ++i) {
            const HttpResult failed = translate(network, server, token);
            QCOMPARE(failed.status, 503);
            QCOMPARE(text(failed.json["code"]), QStringLiteral("test_injected_status"));
        }
        QCOMPARE(translate(network, server, token).status, 200);

        // A drop hook closes the connection without an answer; the next call succeeding shows it
        // applies to one request.
        QCOMPARE(
            httpCall(network, "POST", hooks, R"({"path":"/api/translations/translate-word","drop":true})", jsonHeaders)
                .status,
            200);
        const HttpResult dropped = translate(network, server, token);
        QVERIFY(dropped.error != QNetworkReply::NoError);
        QCOMPARE(translate(network, server, token).status, 200);

        // A delayed answer is overtaken by one sent after it on another connection.
        QCOMPARE(httpCall(network, "POST", hooks, R"({"path":"/api/auth/me","delay_ms":1500})", jsonHeaders).status,
                 200);
        // A separate manager gives the delayed request its own connection, so the prompt request
        // cannot queue behind it.
        QNetworkAccessManager slowClient;
        QNetworkRequest slowRequest(server.url(QStringLiteral("/api/auth/me")));
        slowRequest.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        QNetworkReply *slow = slowClient.get(slowRequest);
        QList<QString> finishedOrder;
        // Records when the delayed reply finishes; if it finished during the prompt call's event
        // loop, "delayed" would come first and fail the order check.
        connect(slow, &QNetworkReply::finished, this, [&] { finishedOrder.append(QStringLiteral("delayed")); });
        QCOMPARE(translate(network, server, token).status, 200);
        finishedOrder.append(QStringLiteral("prompt"));
        QSignalSpy slowDone(slow, &QNetworkReply::finished);
        // The reply may already be finished before the spy existed.
        QVERIFY(slow->isFinished() || slowDone.wait(startWaitMs));
        QCOMPARE(slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(finishedOrder, (QList<QString> { QStringLiteral("prompt"), QStringLiteral("delayed") }));
        delete slow;

        // Advancing the server's clock by exactly the token lifetime makes the earlier token count
        // as expired.
        const HttpResult moved = httpCall(network, "POST", server.url(QStringLiteral("/test/clock")),
                                          R"({"advance_seconds":3600})", jsonHeaders);
        QCOMPARE(moved.status, 200);
        const HttpResult expired = httpCall(network, "GET", server.url(QStringLiteral("/api/auth/me")), {},
                                            { { "Authorization", "Bearer " + token.toLatin1() } });
        QCOMPARE(text(expired.json["code"]), QStringLiteral("auth_session_expired"));
    }

    // Two requests are pipelined on one raw connection; the first is delayed 300 ms and the second
    // would be ready at once.
    void pipelinedAnswersKeepRequestOrder()
    {
        ServerProcess server({ QStringLiteral("--enable-test-hooks") });
        QNetworkAccessManager network;
        const QString token = signUp(network, server);
        QCOMPARE(httpCall(network, "POST", server.url(QStringLiteral("/test/hooks")),
                          R"({"path":"/api/auth/me","delay_ms":300})", jsonHeaders)
                     .status,
                 200);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port);
        QVERIFY(socket.waitForConnected(startWaitMs));
        // The first answer is held back by the hook; the second is ready at once but must wait.
        socket.write("GET /api/auth/me HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token.toLatin1()
                     + "\r\n\r\nGET /api/nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray answers;
        QSignalSpy readable(&socket, &QTcpSocket::readyRead);
        // Reads until two status lines have arrived or a wait times out.
        while (answers.count("HTTP/1.1 ") < 2 && readable.wait(startWaitMs)) {
            answers += socket.readAll();
        }
        QVERIFY2(answers.startsWith("HTTP/1.1 200"), answers.constData());
        // The 404 must come after the delayed 200, which shows answers keep request order.
        QVERIFY(answers.indexOf("HTTP/1.1 404") > 0);
    }

    // The in-flight request carries no token, so it should end with 401 after its 1500 ms delay
    // rather than be cut by the shutdown.
    void terminationAnswersRequestsInFlight()
    {
        ServerProcess server({ QStringLiteral("--enable-test-hooks") });
        QNetworkAccessManager network;
        QCOMPARE(httpCall(network, "POST", server.url(QStringLiteral("/test/hooks")),
                          R"({"path":"/api/auth/me","delay_ms":1500})", jsonHeaders)
                     .status,
                 200);
        QNetworkReply *inFlight = network.get(QNetworkRequest(server.url(QStringLiteral("/api/auth/me"))));
        // Gives the request time to reach the server before SIGTERM.
        QTest::qWait(500);
        QSignalSpy finished(inFlight, &QNetworkReply::finished);
        // Exit code 0 shows the server shut down normally with the request still pending.
        QCOMPARE(server.terminate(startWaitMs), 0);
        QVERIFY(inFlight->isFinished() || finished.wait(startWaitMs));
        QCOMPARE(inFlight->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
        delete inFlight;
    }

    // --tls-port 0 lets the system pick the TLS port, which the server prints as its second
    // startup line.
    void servesHttpsWithAGeneratedCertificate()
    {
        ServerProcess server({ QStringLiteral("--tls-generate"), QStringLiteral("--tls-port"), QStringLiteral("0") });
        QVERIFY(server.tlsPort != 0);
        // The generated certificate is written into the server's temporary directory.
        const auto certificates = QSslCertificate::fromPath(server.filePath(QStringLiteral("tls-certificate.pem")));
        QCOMPARE(certificates.size(), 1);
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/hosted/auth/v1/user").arg(server.tlsPort)));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Replacing the CA list means the handshake succeeds only if the served certificate chains
        // to the generated file.
        tls.setCaCertificates(certificates);
        request.setSslConfiguration(tls);
        QNetworkReply *reply = network.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(startWaitMs));
        // Trusted, served, and refused for want of the anon key.
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
        QVERIFY(reply->readAll().contains("invalid_api_key"));
        delete reply;
    }

    // The first run writes the config file from its flags; a second run given only --config must
    // pick the values up again.
    void configFileIsWrittenOnceAndRead()
    {
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("devserver.ini"));
        {
            ServerProcess first(
                { QStringLiteral("--config"), path, QStringLiteral("--allowance"), QStringLiteral("777") });
            // The block scope stops the first server before the file is read.
            QVERIFY(first.port != 0);
        }
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray contents = written.readAll();
        QVERIFY(contents.contains("allowance=777"));
        // No chat API key entry is written to the file.
        QVERIFY(!contents.contains("chat-api-key"));
        ServerProcess second({ QStringLiteral("--config"), path });
        QNetworkAccessManager network;
        const HttpResult signup
            = httpCall(network, "POST", second.url(QStringLiteral("/api/auth/signup")),
                       R"({"email":"k@example.se","username":"k","password":"correct horse"})", jsonHeaders);
        const HttpResult usage = httpCall(network, "GET", second.url(QStringLiteral("/api/account/usage")), {},
                                          { { "Authorization", "Bearer " + text(signup.json["token"]).toLatin1() } });
        // The allowance from the file, 777, shows up as the account's monthly allowance in
        // micro-dollars.
        QCOMPARE(integer(usage.json["usage"]["monthly_allowance_usd_micros"]), 777);
    }

    // One thousand sockets connect and send nothing while the idle timeout is 1000 ms; each must
    // get a 408, and a normal request must still be served meanwhile.
    void silentConnectionsGetTimedOutWhileOthersAreServed()
    {
        constexpr int silentClients = 1000;
        ServerProcess server({ QStringLiteral("--idle-timeout"), QStringLiteral("1000") });
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        int connected = 0;
        int timedOut = 0;
        for (int i = 0; i < silentClients; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket *raw = socket.get();
            // The lambdas capture the counters by reference; they stay valid because the sockets
            // are destroyed before the counters go out of scope.
            connect(raw, &QTcpSocket::connected, this, [&connected] { ++connected; });
            // A 408 is counted when a read starts with its status line.
            connect(raw, &QTcpSocket::readyRead, this, [raw, &timedOut] {
                if (raw->readAll().startsWith("HTTP/1.1 408")) {
                    ++timedOut;
                }
            });
            raw->connectToHost(QHostAddress::LocalHost, server.port);
            sockets.push_back(std::move(socket));
        }
        // QTRY spins the event loop so the connected signals can be counted.
        QTRY_COMPARE_WITH_TIMEOUT(connected, silentClients, 30'000);
        QNetworkAccessManager network;
        const HttpResult served
            = httpCall(network, "POST", server.url(QStringLiteral("/api/auth/signup")),
                       R"({"email":"s@example.se","username":"s","password":"correct horse"})", jsonHeaders);
        // A signup is answered with 201 while all the silent connections are still open.
        QCOMPARE(served.status, 201);
        QTRY_COMPARE_WITH_TIMEOUT(timedOut, silentClients, 30'000);

        // A kept-alive connection that goes quiet after its answer is closed without a 408.
        QTcpSocket keptAlive;
        keptAlive.connectToHost(QHostAddress::LocalHost, server.port);
        QVERIFY(keptAlive.waitForConnected(startWaitMs));
        keptAlive.write("GET /api/nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QSignalSpy closed(&keptAlive, &QTcpSocket::disconnected);
        // The server closes the connection after the idle timeout.
        QVERIFY(closed.wait(startWaitMs));
        const QByteArray received = keptAlive.readAll();
        QVERIFY2(received.startsWith("HTTP/1.1 404"), received.constData());
        QVERIFY(!received.contains("408"));
        // The server still answers after all the timeouts.
        QCOMPARE(httpCall(network, "GET", server.url(QStringLiteral("/api/nowhere"))).status, 404);
    }
};

QTEST_GUILESS_MAIN(DevServerProcessTest)
#include "tst_devserver_process.moc"
