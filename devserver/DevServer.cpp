/*
 * Runs the local HTTP API. It accepts plain and optionally TLS connections, routes each request to
 * account, usage, translation or test-control handlers, and writes JSON answers. handleRequest
 * turns each request into an IncomingRequest and a Reply whose send puts answers back in request
 * order per connection. dispatch applies the size limit and test hooks before route picks a
 * handler. Synchronous handlers return an ApiResponse at once. translate and verify authenticate,
 * check the budget and call the engine, and charge the ledger only after the engine succeeds. An
 * in-flight count lets drain wait for outstanding answers.
 */
#include "devserver/DevServer.h"

#include "devserver/DevClock.h"
#include "devserver/GuardedTcpServer.h"
#include "devserver/JsonBody.h"
#include "devserver/LanguageTable.h"
#include "devserver/Secrets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMap>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <utility>

namespace kavel::devserver {

namespace {

// Limit, in QString code units, for the text field of translation and verification requests.
constexpr qsizetype maxTextLength = 5000;
// How often the store is asked to checkpoint while the server runs.
constexpr std::chrono::seconds checkpointInterval { 5 };
// A century either way keeps every date the clock can reach printable.
constexpr double maxClockAdvanceSeconds = 100.0 * 366 * 24 * 3600;
// Upper bounds accepted for a hook's times and delay_ms.
constexpr qint64 maxHookTimes = 1'000'000;
constexpr qint64 maxHookDelayMs = 600'000;

// The request's JSON object, or the 400 answer that names what is wrong with it.
std::expected<nlohmann::json, ApiResponse> requestObject(const IncomingRequest &request)
{
    // Parse problems keep their own message, code and details in the 400 answer.
    auto body = JsonBody::parseObject(request.body);
    if (!body) {
        return std::unexpected(ApiErrors::error(400, body.error().error, body.error().code, body.error().details));
    }
    return std::move(*body);
}
constexpr qsizetype minPasswordLength = 8;
constexpr qsizetype maxPasswordLength = 1024;
constexpr qsizetype maxUsernameLength = 40;
// authExternal accepts only this provider, and every token issued by signedIn is recorded under
// it. Its id tokens carry their claims after the prefix below.
const QString developmentProvider = QStringLiteral("developmentMock");
const QString developmentTokenPrefix = QStringLiteral("dev.developmentMock.");

// Method as text, for route matching and logging. Methods outside the list become OTHER, which
// matches no route method: a known path answers 405 and any other path 404.
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}

// Header lookup ignores case and returns the first match, or empty bytes when the header is
// absent.
QByteArray header(const QHttpServerRequest &request, QByteArrayView name)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

// Per connection: answers finished out of turn wait here for the ones before them.
class AnswerOrder : public QObject
{
public:
    // Parented to the socket, so it is deleted with the connection and found again among the
    // socket's children.
    explicit AnswerOrder(QObject *socket)
        : QObject(socket)
    { }
    // The sequence handed to the next request, and the sequence of the next answer due on the
    // wire.
    quint64 nextToAssign = 0;
    quint64 nextToWrite = 0;
    // A request asked to close the connection: later ones on it are neither served nor charged.
    bool closing = false;
    // Finished answers keyed by sequence, each with its bytes and whether the connection closes
    // after it.
    QMap<quint64, std::pair<QByteArray, bool>> ready;
};

// 403 whose body carries the usage summary at the moment of refusal.
ApiResponse quotaExceeded(const UsageSummary &usage)
{
    return ApiResponse { 403,
                         { { "error", "quota_exceeded" },
                           { "message", "Rolling 30-day translation budget exhausted" },
                           { "usage", usage.toJson() } },
                         {} };
}

// An empty code returns nothing without adding a message here. An unknown code adds one listing
// every accepted code and also returns nothing.
std::optional<LanguageInfo> requireLanguage(JsonBody::Reader &reader, const char *key)
{
    const QString code = reader.requiredString(key);
    if (code.isEmpty()) {
        return std::nullopt;
    }
    auto language = LanguageTable::byCode(code);
    if (!language) {
        reader.fail(QStringLiteral("%1 must be one of %2")
                        .arg(QLatin1StringView(key), LanguageTable::codes().join(QStringLiteral(", "))));
    }
    return language;
}

QString requireText(JsonBody::Reader &reader)
{
    const QString text = reader.requiredString("text");
    // The blank check runs only when no problem was recorded yet, so a missing text field does not
    // get a second message. The length check counts code units.
    if (reader.details().isEmpty() && text.trimmed().isEmpty()) {
        reader.fail(QStringLiteral("text must not be empty"));
    } else if (text.size() > maxTextLength) {
        reader.fail(QStringLiteral("text must be at most %1 characters").arg(maxTextLength));
    }
    return text;
}

} // namespace

// m_store is the server's own. The clock belongs to the caller and must outlive the server, since
// the bearer, ledger and hosted helpers keep references to both.
DevServer::DevServer(DevServerConfig config, DevClock &clock, std::unique_ptr<TranslationEngine> engine,
                     QObject *parent)
    : QAbstractHttpServer(parent)
    , m_config(std::move(config))
    , m_clock(clock)
    , m_engine(std::move(engine))
    , m_bearer(m_store, m_clock)
    , m_ledger(m_store, m_clock, m_config.allowanceUsdMicros)
    , m_hosted(m_store, m_clock, m_bearer, m_config)
{ }

DevServer::~DevServer()
{
    // An engine may answer while it is torn down; the ledger and store must still exist then.
    m_engine.reset();
}

// Steps run in order and stop at the first failure: crypto setup, database, hosted helper,
// checkpoint timer, plain listener, then the optional TLS listener. A failing TLS step leaves the
// plain listener already bound.
std::expected<void, QString> DevServer::start()
{
    if (!Secrets::initialize()) {
        return std::unexpected(QStringLiteral("Cannot initialise the crypto library"));
    }
    if (auto opened = m_store.open(m_config.databasePath); !opened) {
        return std::unexpected(QStringLiteral("Cannot open the database: ") + opened.error());
    }
    if (auto hosted = m_hosted.initialize(); !hosted) {
        return std::unexpected(hosted.error());
    }
    auto *checkpoints = new QTimer(this);
    connect(checkpoints, &QTimer::timeout, this, [this] { m_store.checkpoint(); });
    checkpoints->start(checkpointInterval);

    // Idle timeout, body limit and connection cap are handed to the plain listener. On a listen
    // failure, the listener is deleted before the error is returned.
    auto *tcp = new GuardedTcpServer({ m_config.idleTimeoutMs, m_config.maxBodyBytes, m_config.maxConnections }, this);
    if (!tcp->listenWithDeepBacklog(m_config.address, m_config.port)) {
        const QString why = tcp->errorString();
        delete tcp;
        return std::unexpected(QStringLiteral("Cannot listen on port %1: %2").arg(m_config.port).arg(why));
    }
    // The port actually bound is kept, as serverPort reports it.
    m_port = tcp->serverPort();
    bind(tcp);

    if (!m_config.tlsCertificatePath.isEmpty()) {
        QFile certificateFile(m_config.tlsCertificatePath);
        QFile keyFile(m_config.tlsKeyPath);
        if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            return std::unexpected(QStringLiteral("Cannot read the TLS certificate or key"));
        }
        const QSslCertificate certificate(certificateFile.readAll(), QSsl::Pem);
        const QByteArray keyBytes = keyFile.readAll();
        // The key is tried as RSA PEM first, then as EC PEM.
        QSslKey key(keyBytes, QSsl::Rsa, QSsl::Pem);
        if (key.isNull()) {
            key = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
        }
        if (certificate.isNull() || key.isNull()) {
            return std::unexpected(QStringLiteral("The TLS certificate or key is not valid PEM"));
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(key);
        auto *secure = new QSslServer(this);
        secure->setSslConfiguration(tls);
        if (!secure->listen(m_config.address, m_config.tlsPort)) {
            return std::unexpected(QStringLiteral("Cannot listen on TLS port %1").arg(m_config.tlsPort));
        }
        m_tlsPort = secure->serverPort();
        bind(secure);
    }
    return {};
}

// Always returns true: every request is either answered through reply or deliberately left
// unanswered.
bool DevServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const IncomingRequest incoming { methodName(request.method()),
                                     request.url().path(),
                                     QUrlQuery(request.url()),
                                     header(request, "authorization"),
                                     header(request, "apikey"),
                                     header(request, "content-type"),
                                     request.body() };
    // A client's Connection: close takes effect after this request's answer.
    const bool closeAfter = header(request, "connection").compare("close", Qt::CaseInsensitive) == 0;
    // Answers leave in request order even when a later request finishes first (pipelining).
    AnswerOrder *order = nullptr;
    // dynamic_cast picks the connection's AnswerOrder out of the socket's other children; the
    // first request on a connection creates it.
    for (QObject *child : socket->children()) {
        if ((order = dynamic_cast<AnswerOrder *>(child))) {
            break;
        }
    }
    if (!order) {
        order = new AnswerOrder(socket);
    }
    // After a closing request, later pipelined requests are dropped unanswered and uncharged, and
    // get no sequence number.
    if (order->closing) {
        return true;
    }
    // While draining, the answer to this request also closes the connection.
    order->closing = closeAfter || m_draining;
    const quint64 sequence = order->nextToAssign++;
    // The QPointer guards become null if the socket or its AnswerOrder is deleted before an
    // asynchronous answer arrives.
    QPointer<QTcpSocket> guard(socket);
    QPointer<AnswerOrder> orderGuard(order);
    QElapsedTimer elapsed;
    elapsed.start();
    const bool withBody = incoming.method != "HEAD";
    const bool closeAfterAnswer = order->closing;
    // Held by every copy of the answer; the last one gone ends the request's flight.
    auto inFlight = std::shared_ptr<void>(nullptr, [server = QPointer<DevServer>(this)](void *) {
        if (server) {
            server->requestLanded();
        }
    });
    // Counted before any answer is given, so drain cannot finish while this request is pending.
    ++m_inFlight;
    Reply reply;
    // Lets asynchronous work check, before charging, whether anyone still waits for the answer.
    reply.wanted
        = [guard, orderGuard] { return guard && orderGuard && guard->state() == QAbstractSocket::ConnectedState; };
    reply.send = [guard, orderGuard, sequence, closeAfterAnswer, withBody, elapsed, inFlight, quiet = m_config.quiet,
                  line = QByteArray(incoming.method + ' ' + incoming.path.toUtf8())](const ApiResponse &response) {
        if (!quiet) {
            // Method, path and status only: bodies and headers carry tokens and captured text.
            std::fprintf(stderr, "[DevServer] %s %d %.1f ms\n", line.constData(), response.status,
                         static_cast<double>(elapsed.nsecsElapsed()) / 1e6);
        }
        // The client may have gone while an engine was working.
        if (!guard || !orderGuard || guard->state() != QAbstractSocket::ConnectedState) {
            return;
        }
        // Writes every consecutive answer from nextToWrite on. If request 1 finishes before 0, it
        // waits in ready; when 0 arrives, 0 and then 1 are written. A closing answer ends the
        // loop, and anything queued behind it is not written.
        orderGuard->ready.insert(sequence, { ApiErrors::toHttp(response, withBody), closeAfterAnswer });
        while (!orderGuard->ready.isEmpty() && orderGuard->ready.firstKey() == orderGuard->nextToWrite) {
            const auto [bytes, close] = orderGuard->ready.take(orderGuard->nextToWrite++);
            guard->write(bytes);
            if (close) {
                guard->disconnectFromHost();
                return;
            }
        }
    };
    // Draining answers 503 at once, still through reply, so ordering and the in-flight count stay
    // consistent.
    if (m_draining) {
        reply(ApiErrors::error(503, QStringLiteral("The server is shutting down"), QStringLiteral("shutting_down")));
        return true;
    }
    dispatch(incoming, reply, socket);
    return true;
}

// Stops listening on every direct-child listener. drained is then called when the last in-flight
// request lands or after timeoutMs, whichever comes first. Open connections stay open meanwhile.
void DevServer::drain(int timeoutMs, std::function<void()> drained)
{
    m_draining = true;
    m_drained = std::move(drained);
    // No new connections; open ones get their pending answers, then 503 for anything newer.
    for (QTcpServer *listener : findChildren<QTcpServer *>(Qt::FindDirectChildrenOnly)) {
        listener->close();
    }
    QTimer::singleShot(timeoutMs, this, [this] { finishDrain(); });
    if (m_inFlight == 0) {
        finishDrain();
    }
}

// Runs from the deleter of each request's in-flight token.
void DevServer::requestLanded()
{
    --m_inFlight;
    if (m_draining && m_inFlight == 0) {
        // Let the last answer's bytes leave before the caller ends the event loop.
        QTimer::singleShot(0, this, [this] { finishDrain(); });
    }
}

void DevServer::finishDrain()
{
    // exchange empties m_drained, so the timer and the last landing cannot both call the callback.
    // For example, when the count reaches 0 first, the later timeout finds nothing to call.
    if (auto drained = std::exchange(m_drained, nullptr)) {
        for (QTcpSocket *socket : findChildren<QTcpSocket *>()) {
            socket->flush();
        }
        drained();
    }
}

// Writes 404 directly, outside the per-connection answer order.
void DevServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    socket->write(ApiErrors::toHttp(ApiErrors::notFound()));
}

void DevServer::dispatch(const IncomingRequest &request, const Reply &reply, QTcpSocket *socket)
{
    // The body limit is checked again here, before hooks and handlers.
    if (request.body.size() > m_config.maxBodyBytes) {
        reply(ApiErrors::payloadTooLarge(m_config.maxBodyBytes));
        return;
    }
    if (m_config.testHooks && applyHook(request, reply, socket)) {
        return;
    }
    route(request, reply);
}

// Returns true when the hook has answered or taken over the request, and each matching request
// uses up one of the hook's times. Drop beats status, which beats delay. A hook with none of them
// only counts down, and the request routes normally.
bool DevServer::applyHook(const IncomingRequest &request, const Reply &reply, QTcpSocket *socket)
{
    auto found = m_hooks.find(request.path);
    if (found == m_hooks.end() || found->remaining <= 0) {
        return false;
    }
    const Hook hook = *found;
    --found->remaining;
    if (hook.drop) {
        // Sends a head promising more body than follows, then closes, bypassing reply and its
        // ordering.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 4096\r\n\r\n{\"transl");
        socket->disconnectFromHost();
        return true;
    }
    if (hook.status > 0) {
        reply(
            ApiErrors::error(hook.status, QStringLiteral("Injected failure"), QStringLiteral("test_injected_status")));
        return true;
    }
    if (hook.delayMs > 0) {
        // The request and reply are copied into the timer, so the Reply lives on and the request
        // counts as in flight during the delay.
        QTimer::singleShot(hook.delayMs, this, [this, request, reply] { route(request, reply); });
        return true;
    }
    return false;
}

// DELETE /test/hooks clears all hooks, POST /test/clock moves or pins the clock, and POST
// /test/hooks installs one hook. Any other method gets 405 advertising POST.
ApiResponse DevServer::testControl(const IncomingRequest &request)
{
    if (request.path == u"/test/hooks" && request.method == "DELETE") {
        m_hooks.clear();
        return ApiResponse { 204, nullptr, {} };
    }
    if (request.method != "POST") {
        return ApiErrors::methodNotAllowed("POST");
    }
    auto body = requestObject(request);
    if (!body) {
        return body.error();
    }
    JsonBody::Reader reader(*body);
    if (request.path == u"/test/clock") {
        const auto advance = reader.optionalNumber("advance_seconds", maxClockAdvanceSeconds);
        const auto now = reader.optionalString("now");
        if (!reader.details().isEmpty()) {
            return ApiErrors::invalidRequest(reader.details());
        }
        // advance_seconds wins when both fields are given.
        if (advance) {
            // Seconds become milliseconds, truncated toward zero: 1.5 gives 1500, and 0.0004 gives
            // 0.
            const qint64 ms = static_cast<qint64>(*advance * 1000);
            const QDateTime target = m_clock.now().addMSecs(ms);
            // The target is computed first, so the clock stays unchanged when the move would leave
            // years 1 to 9999.
            if (!target.isValid() || target.date().year() < 1 || target.date().year() > 9999) {
                return ApiErrors::invalidRequest(
                    { QStringLiteral("advance_seconds takes the clock out of years 1 to 9999") });
            }
            m_clock.advance(ms);
        } else if (now) {
            const auto instant = JsonBody::parseDateTime(*now);
            if (!instant) {
                return ApiErrors::invalidRequest({ QStringLiteral("now must be an RFC 3339 date-time") });
            }
            m_clock.pin(*instant);
        } else {
            return ApiErrors::invalidRequest({ QStringLiteral("give now or advance_seconds") });
        }
        return ApiResponse { 200, { { "now", JsonBody::dateTime(m_clock.now()) } }, {} };
    }
    if (request.path == u"/test/hooks") {
        const QString path = reader.requiredString("path");
        Hook hook;
        hook.remaining = static_cast<int>(reader.optionalInteger("times", 1, maxHookTimes).value_or(1));
        // A status of 0 means no injected status; times defaults to 1.
        hook.status = static_cast<int>(reader.optionalInteger("status", 100, 599).value_or(0));
        hook.delayMs = static_cast<int>(reader.optionalInteger("delay_ms", 0, maxHookDelayMs).value_or(0));
        hook.drop = reader.optionalBool("drop").value_or(false);
        if (!reader.details().isEmpty()) {
            return ApiErrors::invalidRequest(reader.details());
        }
        // A new hook for a path replaces the old one, together with its remaining count.
        m_hooks.insert(path, hook);
        return ApiResponse { 200, { { "path", path.toStdString() }, { "times", hook.remaining } }, {} };
    }
    return ApiErrors::notFound();
}

// Test and hosted paths are matched by prefix, before the exact route table.
void DevServer::route(const IncomingRequest &request, const Reply &reply)
{
    if (m_config.testHooks && request.path.startsWith(QStringLiteral("/test/"))) {
        reply(testControl(request));
        return;
    }
    if (request.path.startsWith(QStringLiteral("/hosted/"))) {
        // mid(7) keeps the slash, so /hosted/token is passed on as /token.
        reply(m_hosted.handle(request, request.path.mid(7)));
        return;
    }
    using Handler = ApiResponse (DevServer::*)(const IncomingRequest &);
    struct Route
    {
        const char16_t *path;
        const char *method;
        Handler handler;
    };
    // A null handler marks the asynchronous routes, which receive the Reply instead of returning
    // an answer.
    static const Route routes[] = {
        { u"/health", "GET", &DevServer::health },
        { u"/api/auth/external", "POST", &DevServer::authExternal },
        { u"/api/auth/login", "POST", &DevServer::authLogin },
        { u"/api/auth/signup", "POST", &DevServer::authSignup },
        { u"/api/auth/me", "GET", &DevServer::authMe },
        { u"/api/auth/logout", "POST", &DevServer::authLogout },
        { u"/api/account/usage", "GET", &DevServer::accountUsage },
        { u"/api/translations/translate-word", "POST", nullptr },
        { u"/api/translations/translate-sentence", "POST", nullptr },
        { u"/api/translations/verify-text", "POST", nullptr },
    };
    for (const Route &candidate : routes) {
        if (request.path != QStringView(candidate.path)) {
            continue;
        }
        // A known path used with another method gets 405, with that route's one method in Allow.
        if (request.method != candidate.method) {
            reply(ApiErrors::methodNotAllowed(candidate.method));
        } else if (candidate.handler) {
            reply((this->*candidate.handler)(request));
        } else if (request.path.endsWith(QStringLiteral("/verify-text"))) {
            verify(request, reply);
        } else {
            translate(request, reply, request.path.endsWith(QStringLiteral("/translate-word")));
        }
        return;
    }
    reply(ApiErrors::notFound());
}

nlohmann::json DevServer::userJson(const UserRecord &user) const
{
    return { { "id", user.id.toStdString() },
             { "email", user.email.toStdString() },
             { "username", user.username.toStdString() },
             { "created_at", JsonBody::dateTime(user.createdAt) } };
}

// Tokens issued here carry the development provider and no session id, so logout revokes them one
// by one.
ApiResponse DevServer::signedIn(const UserRecord &user, int status)
{
    const auto token = m_bearer.issue(user.id, developmentProvider, QString(), m_config.apiTokenLifetimeSeconds);
    if (!token) {
        return ApiErrors::internalError();
    }
    return ApiResponse { status, { { "user", userJson(user) }, { "token", token->toStdString() } }, {} };
}

// Accepts a development identity token: the prefix followed by base64url JSON claims with a string
// sub and email. The user is found by linked identity, else by email, else created. The identity
// is then linked and a token issued.
ApiResponse DevServer::authExternal(const IncomingRequest &request)
{
    auto body = requestObject(request);
    if (!body) {
        return body.error();
    }
    JsonBody::Reader reader(*body);
    const QString provider = reader.requiredString("provider");
    const QString idToken = reader.requiredString("idToken");
    const auto email = reader.optionalString("email");
    const auto username = reader.optionalString("username");
    if (!reader.details().isEmpty()) {
        return ApiErrors::invalidRequest(reader.details());
    }
    if (provider != developmentProvider) {
        return ApiErrors::error(401, QStringLiteral("Only development identities are accepted here"),
                                QStringLiteral("auth_external_identity_rejected"));
    }
    const auto invalidClaims = [] {
        return ApiErrors::error(401, QStringLiteral("Invalid development identity token"),
                                QStringLiteral("auth_invalid_provider_claims"));
    };
    if (!idToken.startsWith(developmentTokenPrefix)) {
        return invalidClaims();
    }
    const auto claimsBytes = Secrets::fromBase64Url(idToken.mid(developmentTokenPrefix.size()).toLatin1());
    if (!claimsBytes) {
        return invalidClaims();
    }
    const nlohmann::json claims
        = nlohmann::json::parse(claimsBytes->constBegin(), claimsBytes->constEnd(), nullptr, false);
    // username in the claims is optional, but must be a string when present.
    if (!claims.is_object() || !claims.contains("sub") || !claims["sub"].is_string() || !claims.contains("email")
        || !claims["email"].is_string() || (claims.contains("username") && !claims["username"].is_string())) {
        return invalidClaims();
    }
    const QString subject = JsonBody::qstr(claims["sub"].get<std::string>());
    const QString claimedEmail = JsonBody::qstr(claims["email"].get<std::string>()).trimmed().toLower();
    // When the request also gives an email, it must equal the claimed one after trimming and
    // lowercasing.
    if (subject.isEmpty() || !claimedEmail.contains(u'@') || (email && email->trimmed().toLower() != claimedEmail)) {
        return invalidClaims();
    }
    if (auto known = m_store.userByIdentity(developmentProvider, subject)) {
        return signedIn(*known, 200);
    }
    auto user = m_store.userByEmail(claimedEmail);
    if (!user) {
        // Name precedence: the claimed username, then the request's username, then the part of the
        // email before the @.
        QString name = claims.contains("username") ? JsonBody::qstr(claims["username"].get<std::string>())
                                                   : username.value_or(claimedEmail.section(u'@', 0, 0));
        name = name.trimmed();
        if (name.isEmpty() || name.size() > maxUsernameLength) {
            return invalidClaims();
        }
        auto created = m_store.createUser(claimedEmail, name, std::nullopt, m_clock.now());
        if (!created) {
            return created.error() == StoreConflict::username
                ? ApiErrors::error(409, QStringLiteral("Username already taken"))
                : ApiErrors::internalError();
        }
        user = *created;
    }
    // Linking also runs when the account was found by email, tying the subject to it for the next
    // sign-in.
    if (!m_store.linkIdentity(developmentProvider, subject, user->id)) {
        return ApiErrors::internalError();
    }
    return signedIn(*user, 200);
}

ApiResponse DevServer::authLogin(const IncomingRequest &request)
{
    auto body = requestObject(request);
    if (!body) {
        return body.error();
    }
    JsonBody::Reader reader(*body);
    const QString email = reader.requiredString("email");
    const QString password = reader.requiredString("password");
    if (!reader.details().isEmpty()) {
        return ApiErrors::invalidRequest(reader.details());
    }
    // An unknown email, an account without a password hash and a wrong password all get the same
    // 401. The password itself is not trimmed.
    const auto user = m_store.userByEmail(email.trimmed().toLower());
    const auto hash = user ? m_store.passwordHashOf(user->id) : std::nullopt;
    if (!hash || !Secrets::verifyPassword(password, *hash)) {
        return ApiErrors::error(401, QStringLiteral("Invalid email or password"));
    }
    return signedIn(*user, 200);
}

ApiResponse DevServer::authSignup(const IncomingRequest &request)
{
    auto body = requestObject(request);
    if (!body) {
        return body.error();
    }
    JsonBody::Reader reader(*body);
    const QString email = reader.requiredString("email").trimmed().toLower();
    const QString username = reader.requiredString("username").trimmed();
    const QString password = reader.requiredString("password");
    // Format checks run only when all three fields were present, and each failing check adds its
    // own detail.
    if (reader.details().isEmpty()) {
        const qsizetype at = email.indexOf(u'@');
        // An @ in first or last place fails, for example "@x" (at 0) or "x@" (at size - 1).
        if (at <= 0 || at == email.size() - 1) {
            reader.fail(QStringLiteral("email must be an e-mail address"));
        }
        if (username.isEmpty() || username.size() > maxUsernameLength) {
            reader.fail(QStringLiteral("username must be 1 to %1 characters").arg(maxUsernameLength));
        }
        // Length counts UTF-16 code units, from 8 to 1024.
        if (password.size() < minPasswordLength || password.size() > maxPasswordLength) {
            reader.fail(
                QStringLiteral("password must be %1 to %2 characters").arg(minPasswordLength).arg(maxPasswordLength));
        }
    }
    if (!reader.details().isEmpty()) {
        return ApiErrors::invalidRequest(reader.details());
    }
    const auto hash = Secrets::hashPassword(password);
    if (!hash) {
        return ApiErrors::internalError();
    }
    // Store conflicts choose between two 409 messages; any other failure is 500.
    auto created = m_store.createUser(email, username, hash, m_clock.now());
    if (!created) {
        switch (created.error()) {
        case StoreConflict::email:
            return ApiErrors::error(409, QStringLiteral("Email already registered"));
        case StoreConflict::username:
            return ApiErrors::error(409, QStringLiteral("Username already taken"));
        case StoreConflict::failure:
            break;
        }
        return ApiErrors::internalError();
    }
    return signedIn(*created, 201);
}

ApiResponse DevServer::health(const IncomingRequest &)
{
    // The process identifier lets a launcher tell its own server from another program on the port.
    return ApiResponse { 200, { { "status", "ok" }, { "pid", QCoreApplication::applicationPid() } }, {} };
}

ApiResponse DevServer::authMe(const IncomingRequest &request)
{
    const auto context = m_bearer.authenticate(request.authorization);
    if (!context) {
        return context.error();
    }
    return ApiResponse { 200,
                         { { "user", userJson(context->user) },
                           { "auth", { { "provider", context->provider.toStdString() } } } },
                         {} };
}

ApiResponse DevServer::authLogout(const IncomingRequest &request)
{
    const auto context = m_bearer.authenticate(request.authorization);
    if (!context) {
        return context.error();
    }
    // Without a session id, only this token's digest is revoked; otherwise the hosted session is
    // revoked as a whole.
    const bool revoked = context->sessionId.isEmpty() ? m_store.revokeToken(context->tokenDigest)
                                                      : m_store.revokeHostedSession(context->sessionId);
    if (!revoked) {
        return ApiErrors::internalError();
    }
    return ApiResponse { 200, { { "success", true } }, {} };
}

ApiResponse DevServer::accountUsage(const IncomingRequest &request)
{
    const auto context = m_bearer.authenticate(request.authorization);
    if (!context) {
        return context.error();
    }
    const auto usage = m_ledger.usage(context->user.id);
    if (!usage) {
        return ApiErrors::internalError();
    }
    return ApiResponse { 200, { { "user", userJson(context->user) }, { "usage", usage->toJson() } }, {} };
}

// Authentication comes first, then the budget. A blocked user is refused with 403 before the body
// is parsed, even when the body is malformed.
std::expected<AuthContext, ApiResponse> DevServer::authorizeBillable(const IncomingRequest &request)
{
    auto context = m_bearer.authenticate(request.authorization);
    if (!context) {
        return std::unexpected(context.error());
    }
    const auto usage = m_ledger.usage(context->user.id);
    if (!usage) {
        return std::unexpected(ApiErrors::internalError());
    }
    if (usage->isHardBlocked) {
        return std::unexpected(quotaExceeded(*usage));
    }
    return context;
}

std::expected<std::pair<AuthContext, nlohmann::json>, ApiResponse>
DevServer::billableRequest(const IncomingRequest &request)
{
    auto context = authorizeBillable(request);
    if (!context) {
        return std::unexpected(context.error());
    }
    auto body = requestObject(request);
    if (!body) {
        return std::unexpected(body.error());
    }
    return std::pair { std::move(*context), std::move(*body) };
}

// The ledger may still refuse here if other requests spent the rest of the budget after
// authorizeBillable checked it. The body callback sees the usage after this charge.
ApiResponse DevServer::charged(const AuthContext &context, const QString &endpoint, qint64 price,
                               const std::function<nlohmann::json(const UsageSummary &)> &body)
{
    const auto usage = m_ledger.charge(context.user.id, endpoint, price);
    if (!usage) {
        return usage.error().failure == BudgetLedger::Failure::exhausted ? quotaExceeded(usage.error().usage)
                                                                         : ApiErrors::internalError();
    }
    return ApiResponse { 200, body(*usage), {} };
}

void DevServer::translate(const IncomingRequest &request, const Reply &reply, bool word)
{
    auto billable = billableRequest(request);
    if (!billable) {
        reply(billable.error());
        return;
    }
    const auto &context = billable->first;
    JsonBody::Reader reader(billable->second);
    const QString text = requireText(reader);
    const auto contextText = reader.optionalString("context");
    const auto source = requireLanguage(reader, "source_language");
    const auto target = requireLanguage(reader, "target_language");
    // A language that was missing adds no message in requireLanguage, so the nullopt checks still
    // turn it into a 400.
    if (!reader.details().isEmpty() || !source || !target) {
        reply(ApiErrors::invalidRequest(reader.details()));
        return;
    }
    const QString endpoint = word ? QStringLiteral("translate-word") : QStringLiteral("translate-sentence");
    const qint64 price = word ? m_config.priceTranslateWordUsdMicros : m_config.priceTranslateSentenceUsdMicros;
    const EngineIdentity identity = m_engine->identity();
    // Context is forwarded only for single words.
    m_engine->translate(
        text, word ? contextText : std::nullopt, *source, *target,
        [this, reply, user = context, endpoint, price, identity](std::expected<EngineTranslation, QString> result) {
            // Checked before charging. The 499 answer is logged unless quiet, but send writes
            // nothing once the socket is gone.
            if (!reply.wanted()) {
                // Nobody is left to take the answer, so nothing is charged for it.
                reply(ApiErrors::error(499, QStringLiteral("Client closed the connection")));
                return;
            }
            if (!result) {
                // Engine failures answer 503 and charge nothing.
                reply(ApiErrors::engineUnavailable(result.error()));
                return;
            }
            // Capturing by reference is fine here, because charged calls the body builder before
            // it returns.
            reply(charged(user, endpoint, price, [&](const UsageSummary &usage) {
                return nlohmann::json {
                    { "translation",
                      { { "text", result->text.toStdString() },
                        { "detected_source_language", result->detectedSourceLanguage.toStdString() } } },
                    { "usage", usage.toJson() },
                    { "billing",
                      { { "metering_source", identity.meteringSource.toStdString() },
                        { "charged_usd_micros", price } } }
                };
            }));
        });
}

void DevServer::verify(const IncomingRequest &request, const Reply &reply)
{
    auto billable = billableRequest(request);
    if (!billable) {
        reply(billable.error());
        return;
    }
    const auto &context = billable->first;
    JsonBody::Reader reader(billable->second);
    const QString text = requireText(reader);
    const auto source = requireLanguage(reader, "source_language");
    // Counting problems first lets the language-name check run only when translation_language
    // itself was read without trouble.
    const qsizetype problemsBefore = reader.details().size();
    const QString translationLanguage = reader.requiredString("translation_language");
    if (reader.details().size() == problemsBefore && !LanguageTable::byName(translationLanguage)) {
        reader.fail(QStringLiteral("translation_language must name a language in English or in itself, "
                                   "for example English or Svenska"));
    }
    if (!reader.details().isEmpty() || !source) {
        reply(ApiErrors::invalidRequest(reader.details()));
        return;
    }
    const qint64 price = m_config.priceVerifyTextUsdMicros;
    const EngineIdentity identity = m_engine->identity();
    m_engine->verify(text, *source, translationLanguage,
                     [this, reply, user = context, price, identity](std::expected<QString, QString> content) {
                         if (!reply.wanted()) {
                             reply(ApiErrors::error(499, QStringLiteral("Client closed the connection")));
                             return;
                         }
                         if (!content) {
                             reply(ApiErrors::engineUnavailable(content.error()));
                             return;
                         }
                         reply(charged(user, QStringLiteral("verify-text"), price, [&](const UsageSummary &usage) {
                             // Billing here also names the engine's provider and model, captured
                             // before the engine was called.
                             return nlohmann::json { { "result", { { "content", content->toStdString() } } },
                                                     { "usage", usage.toJson() },
                                                     { "billing",
                                                       { { "metering_source", identity.meteringSource.toStdString() },
                                                         { "charged_usd_micros", price },
                                                         { "provider", identity.provider.toStdString() },
                                                         { "model", identity.model.toStdString() } } } };
                         }));
                     });
}

} // namespace kavel::devserver
