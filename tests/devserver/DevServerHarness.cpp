/*
 * Test helpers for the development server: raw socket exchanges, blocking HTTP calls that gather
 * status, headers and parsed JSON into an HttpResult, and small dictd dictionaries for the
 * dictionary engine. DevServerHarness ties them together. Its constructor fills a config with an
 * OS-chosen port and paths inside a temporary directory, writes the fixture dictionaries, pins the
 * clock, lets the caller adjust the config and starts the server. get, post and postRaw all go
 * through httpCall on the harness's shared network manager with URLs built from the current port.
 * restart rebuilds the server on the same config and clock.
 */
#include "DevServerHarness.h"

#include "devserver/DictionaryEngine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

namespace kavel::testing {

namespace {

// Upper bound on waiting for one reply, in milliseconds.
constexpr int replyWaitMs = 20'000;

// Writes value in base 64 with this alphabet, most significant digit first. The do-while makes
// zero come out as "A" rather than empty, and 100 = 1*64 + 36 becomes "Bk".
QByteArray dictdNumber(quint64 value)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray text;
    do {
        text.prepend(digits[value % 64]);
        value /= 64;
    } while (value > 0);
    return text;
}

void writeDictionary(const QString &path, const QList<QPair<QByteArray, QByteArray>> &entries)
{
    QByteArray data;
    QByteArray index;
    for (const auto &[headword, text] : entries) {
        // Each entry is its headword line followed by the translation. The index records where
        // that entry starts in the data and how long it is. For example, "hus" with "house" is 3 +
        // 5 + 5 + 1 = 14 bytes at offset 0, giving the index line "hus", "A", "O".
        const QByteArray entry = headword + " /x/\n" + text + '\n';
        index += headword + '\t' + dictdNumber(static_cast<quint64>(data.size())) + '\t'
            + dictdNumber(static_cast<quint64>(entry.size())) + '\n';
        data += entry;
    }
    QFile dict(path + QStringLiteral(".dict"));
    QFile idx(path + QStringLiteral(".index"));
    // On failure QVERIFY records the failure and returns from this helper, so no files are
    // written.
    QVERIFY(dict.open(QIODevice::WriteOnly) && idx.open(QIODevice::WriteOnly));
    dict.write(data);
    idx.write(index);
}

} // namespace

RawExchange rawExchange(quint16 port, const QByteArray &bytes, int waitMs)
{
    RawExchange result;
    QTcpSocket socket;
    // Both handlers capture result by reference; the socket is their context, so they disconnect
    // when it is destroyed at the end of the function.
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { result.received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [&] { result.closed = true; });
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write(bytes);
    QElapsedTimer elapsed;
    elapsed.start();
    // Polls the event loop in 10 ms steps so the socket's signals can fire; it stops on disconnect
    // or after waitMs.
    while (!result.closed && elapsed.elapsed() < waitMs) {
        QTest::qWait(10);
    }
    // Picks up any bytes still buffered whose readyRead had not been handled when the loop ended.
    result.received += socket.readAll();
    return result;
}

QByteArray HttpResult::header(const QByteArray &name) const
{
    // Matches names case-insensitively and returns the first match. A missing header and a header
    // with an empty value both give an empty array.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

HttpResult httpCall(QNetworkAccessManager &network, const QByteArray &method, const QUrl &url, const QByteArray &body,
                    const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkRequest request(url);
    // Manual redirects hand 3xx answers back as they are, so tests can check the status and
    // Location themselves.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers) {
        request.setRawHeader(name, value);
    }
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // A reply that finished before the spy was connected would never be seen by it, so it is
    // checked first.
    if (!reply->isFinished()) {
        finished.wait(replyWaitMs);
    }
    HttpResult result;
    // Status 0 means no HTTP response arrived, which is what transportFailed records.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    result.transportFailed = result.status == 0;
    result.error = reply->error();
    // With exceptions off, a body that is not JSON, including an empty one, parses to a discarded
    // value. That value is turned into null, as the header promises.
    result.json = nlohmann::json::parse(result.body.constBegin(), result.body.constEnd(), nullptr, false);
    if (result.json.is_discarded()) {
        result.json = nullptr;
    }
    // The manager owns the reply, so it is released on the event loop rather than deleted here.
    reply->deleteLater();
    return result;
}

void writeFixtureDictionaries(const QString &directory)
{
    writeDictionary(directory + QStringLiteral("/freedict-swe-eng"),
                    { { "hus", "house" },
                      { "stor", "big, large" },
                      { "stort", "big" },
                      { "och", "and" },
                      { "glass", "ice cream" } });
    // This dictionary has two entries for "house" and both "A" and "a". Each entry gets its own
    // index line, in the order listed.
    writeDictionary(directory + QStringLiteral("/freedict-eng-deu"),
                    { { "A", "A <neut> [mus.]" },
                      { "a", "ein <art>" },
                      { "house", "Geschlecht <neut>" },
                      { "house", "Haus <neut>\n      \"build a house\"  - ein Haus bauen" },
                      { "big", "groß <adj>" },
                      { "and", "und" },
                      { "ice cream", "Eis <neut>" } });
    writeDictionary(directory + QStringLiteral("/freedict-eng-swe"),
                    { { "house", "1. hus\n2. villa" }, { "big", "stor" } });
}

DevServerHarness::DevServerHarness(std::function<void(devserver::DevServerConfig &)> adjust,
                                   std::unique_ptr<devserver::TranslationEngine> engine)
{
    // Port 0 lets the server take any free port; url() reads the actual one from the server.
    m_config.port = 0;
    m_config.databasePath = m_directory.filePath(QStringLiteral("devserver.sqlite"));
    m_config.dictionaryDirectory = m_directory.filePath(QStringLiteral("dict"));
    QDir().mkpath(m_config.dictionaryDirectory);
    writeFixtureDictionaries(m_config.dictionaryDirectory);
    // The clock is pinned before adjust runs, and adjust runs after all defaults are set, so it
    // can override any config field. The fixture dictionaries, however, are already written to the
    // default directory.
    m_clock.pin(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    if (adjust) {
        adjust(m_config);
    }
    startServer(std::move(engine));
}

void DevServerHarness::startServer(std::unique_ptr<devserver::TranslationEngine> engine)
{
    // A null engine means the dictionary engine over the configured directory.
    if (!engine) {
        engine = std::make_unique<devserver::DictionaryEngine>(m_config.dictionaryDirectory);
    }
    m_server = std::make_unique<devserver::DevServer>(m_config, m_clock, std::move(engine));
    const auto started = m_server->start();
    // On failure QVERIFY2 reports the server's error text and returns from here, leaving m_server
    // set but not started.
    QVERIFY2(started.has_value(), started ? "" : qPrintable(started.error()));
}

void DevServerHarness::restart()
{
    // The old server is destroyed before the new one starts on the same database.
    m_server.reset();
    // Keep-alive connections to the old server would otherwise be reused for requests to the new
    // one.
    network.clearConnectionCache();
    // An empty engine means restart always falls back to the dictionary engine, even if the
    // constructor was given another engine. The new port may differ from the old one.
    startServer({});
}

QUrl DevServerHarness::url(const QString &path) const
{
    // The path is appended as given, so it must begin with "/".
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->port()).arg(path));
}

HttpResult DevServerHarness::get(const QString &path, const QString &token)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    // An empty token sends no Authorization header, so a failed signUp leads to unauthenticated
    // calls.
    if (!token.isEmpty()) {
        headers.append({ "Authorization", "Bearer " + token.toLatin1() });
    }
    return httpCall(network, "GET", url(path), {}, headers);
}

HttpResult DevServerHarness::post(const QString &path, const nlohmann::json &body, const QString &token)
{
    QList<QPair<QByteArray, QByteArray>> headers { { "Content-Type", "application/json" } };
    if (!token.isEmpty()) {
        headers.append({ "Authorization", "Bearer " + token.toLatin1() });
    }
    // Always sends a JSON content type with the serialised body.
    return httpCall(network, "POST", url(path), QByteArray::fromStdString(body.dump()), headers);
}

HttpResult DevServerHarness::postRaw(const QString &path, const QByteArray &body,
                                     const QList<QPair<QByteArray, QByteArray>> &headers)
{
    // Sends only the caller's headers: no content type and no token are added.
    return httpCall(network, "POST", url(path), body, headers);
}

QString DevServerHarness::signUp(const QString &email, const QString &username)
{
    // Every account gets the same password.
    const HttpResult result = post(
        QStringLiteral("/api/auth/signup"),
        { { "email", email.toStdString() }, { "username", username.toStdString() }, { "password", "correct horse" } });
    // Anything but 201 with a token in the body counts as failure. It is logged and returns an
    // empty QString.
    if (result.status != 201 || !result.json.contains("token")) {
        qWarning("signup failed: %d %s", result.status, result.body.constData());
        return {};
    }
    return QString::fromStdString(result.json["token"].get<std::string>());
}

} // namespace kavel::testing
