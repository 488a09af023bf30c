// Requests per second and latency of translate-word against the development backend with the
// offline dictionary engine, from 16 concurrent keep-alive clients on loopback.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int clientCount = 16;
// qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so anything not
// positive falls back to 500 requests per client.
const int requestsPerClient
    = qEnvironmentVariableIntValue("BENCH_REQUESTS") > 0 ? qEnvironmentVariableIntValue("BENCH_REQUESTS") : 500;
// Requests sent by the warm-up client, whose latencies are kept in a separate vector and never
// printed.
constexpr int warmUpRequests = 50;
#ifdef NDEBUG
const char *const buildKind = "release";
#else
const char *const buildKind = "debug";
#endif
// Each client cycles through these ten words, one per request.
const char *const words[] = { "hus", "bil", "stor", "katt", "hund", "bok", "vatten", "dag", "natt", "ord" };

// One keep-alive connection sending requests back to back and timing each.
class Client : public QObject
{
public:
    // The connection starts in the constructor, and the first request is sent on connected. Each
    // client has one request outstanding at a time. All clients run on the one event-loop thread,
    // so their pushes into the shared latencies vector never overlap. done is called once
    // remaining reaches zero.
    Client(quint16 port, QByteArray token, int requests, std::vector<qint64> &latencies, std::function<void()> done)
        : m_token(std::move(token))
        , m_remaining(requests)
        , m_latencies(latencies)
        , m_done(std::move(done))
    {
        connect(&m_socket, &QTcpSocket::connected, this, &Client::sendNext);
        connect(&m_socket, &QTcpSocket::readyRead, this, &Client::onReadyRead);
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }

private:
    void sendNext()
    {
        // A client built with zero requests calls done as soon as it connects.
        if (m_remaining == 0) {
            m_done();
            return;
        }
        // m_sent % 10 picks the word, so the 11th request reuses the first word.
        const nlohmann::json body { { "text", words[m_sent % std::size(words)] },
                                    { "source_language", "SV" },
                                    { "target_language", "EN" } };
        const QByteArray payload = QByteArray::fromStdString(body.dump());
        ++m_sent;
        // With only one request in flight, every byte read after this point belongs to the request
        // about to be sent.
        m_buffer.clear();
        // The timer starts before the write, so each latency includes queueing the request on the
        // socket.
        m_timer.start();
        // HTTP/1.1 without a Connection header keeps the connection open, so every request of a
        // client reuses one socket.
        m_socket.write("POST /api/translations/translate-word HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                       "Content-Type: application/json\r\nAuthorization: Bearer "
                       + m_token + "\r\nContent-Length: " + QByteArray::number(payload.size()) + "\r\n\r\n" + payload);
    }

    void onReadyRead()
    {
        m_buffer += m_socket.readAll();
        // Nothing is parsed until the whole header block has arrived.
        const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        const qsizetype lengthAt = m_buffer.indexOf("Content-Length: ");
        // 16 is the length of "Content-Length: ". For "Content-Length: 57\r\n", the text between
        // the label and the line end is "57".
        const qsizetype length
            = m_buffer.mid(lengthAt + 16, m_buffer.indexOf("\r\n", lengthAt) - lengthAt - 16).toLongLong();
        // The response is complete when the buffer holds the header, the 4-byte blank line and
        // length body bytes.
        if (m_buffer.size() < headerEnd + 4 + length) {
            return;
        }
        if (!m_buffer.startsWith("HTTP/1.1 200")) {
            std::fprintf(stderr, "unexpected answer: %s\n", m_buffer.left(120).constData());
            // Exiting with 1 makes app.exec() return 1, and main then returns 1 without printing.
            QCoreApplication::exit(1);
            return;
        }
        // The latency ends once the full body is in, and the next request goes out immediately.
        m_latencies.push_back(m_timer.nsecsElapsed());
        --m_remaining;
        sendNext();
    }

    QTcpSocket m_socket;
    QByteArray m_token;
    int m_remaining;
    int m_sent = 0;
    QByteArray m_buffer;
    QElapsedTimer m_timer;
    std::vector<qint64> &m_latencies;
    std::function<void()> m_done;
};

double percentile(std::vector<qint64> sorted, double fraction)
{
    // This is the lower nearest rank at fraction * (n - 1), and it expects a sorted input. For
    // 8000 values at 0.99, 0.99 × 7999 = 7919.01, giving index 7919; a fraction of 1.0 gives the
    // maximum. Nanoseconds are turned into milliseconds.
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return static_cast<double>(sorted[index]) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir directory;
    QProcess server;
    // The devserver's path is supplied at build time as KAVEL_DEVSERVER_BINARY.
    server.setProgram(QStringLiteral(KAVEL_DEVSERVER_BINARY));
    // Port 0 leaves the choice of port to the server, which reports it on its first output line.
    // The database lives in the temporary directory.
    server.setArguments({ QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--database"),
                          directory.filePath(QStringLiteral("bench.sqlite")), QStringLiteral("--allowance"),
                          QStringLiteral("1000000000000"), QStringLiteral("--quiet") });
    // The server's stderr passes through to this terminal, while its stdout stays readable here.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start();
    // The server has up to 20 seconds to print its first line.
    if (!server.waitForReadyRead(20'000)) {
        std::fprintf(stderr, "the devserver did not start\n");
        return 1;
    }
    const QByteArray line = server.readLine();
    // The port is read from the first line after its first five characters.
    const auto port = static_cast<quint16>(line.trimmed().mid(5).toUInt());

    QTcpSocket signup;
    signup.connectToHost(QHostAddress::LocalHost, port);
    // These blocking calls run before the event loop starts, which they do not need.
    signup.waitForConnected();
    const QByteArray body = R"({"email":"bench@example.se","username":"bench","password":"correct horse"})";
    // Connection: close makes the server end the connection after answering, which ends the read
    // loop below.
    signup.write("POST /api/auth/signup HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                 "Connection: close\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray answer;
    // The loop reads until the server closes or 20 seconds pass with nothing new.
    while (signup.waitForReadyRead(20'000)) {
        answer += signup.readAll();
    }
    const nlohmann::json signedUp
        = nlohmann::json::parse(answer.mid(answer.indexOf("\r\n\r\n") + 4).toStdString(), nullptr, false);
    if (!signedUp.is_object() || !signedUp.contains("token")) {
        std::fprintf(stderr, "sign-up failed\n");
        return 1;
    }
    const QByteArray token = QByteArray::fromStdString(signedUp["token"].get<std::string>());

    std::vector<qint64> warmUp;
    std::vector<qint64> latencies;
    latencies.reserve(clientCount * requestsPerClient);
    std::vector<std::unique_ptr<Client>> clients;
    int finished = 0;
    QElapsedTimer wall;
    // The first requests open the dictionaries; they are not measured.
    auto warmer = std::make_unique<Client>(port, token, warmUpRequests, warmUp, [&] {
        wall.start();
        for (int i = 0; i < clientCount; ++i) {
            clients.push_back(std::make_unique<Client>(port, token, requestsPerClient, latencies, [&] {
                // The last client to finish stops the event loop.
                if (++finished == clientCount) {
                    app.quit();
                }
            }));
        }
    });
    const int status = app.exec();
    // Wall time runs from the end of warm-up to the loop's exit, including the time the 16 clients
    // take to connect.
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    server.terminate();
    server.waitForFinished();
    // A status of 1 comes from an unexpected answer in onReadyRead.
    if (status != 0 || latencies.empty()) {
        return 1;
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("translate-word, dictionary engine, %d clients x %d requests on 127.0.0.1 (%s build)\n", clientCount,
                requestsPerClient, buildKind);
    // Throughput is the count divided by wall time; for example, 8000 requests in 2.0 s prints
    // 4000 requests/s.
    std::printf("  requests: %zu in %.2f s = %.0f requests/s\n", latencies.size(), seconds,
                static_cast<double>(latencies.size()) / seconds);
    std::printf("  latency ms: p50 %.3f  p90 %.3f  p99 %.3f  max %.3f\n", percentile(latencies, 0.50),
                percentile(latencies, 0.90), percentile(latencies, 0.99), percentile(latencies, 1.0));
    return 0;
}
