/*
 * Sends one HTTP request as a coroutine and turns the reply into a response or a TransportError.
 * send() builds the request and starts two timers: an idle timer that every progress signal
 * restarts, and a total timer that never restarts. The reply is aborted when either timer fires,
 * when the size passes the cap, or when the request's stop token is triggered. The first abort
 * reason is recorded and, once the reply has finished, decides the error. Without one, the reply's
 * own error and status decide it. Certificates from trustOnLoopback() are added only for loopback
 * hosts.
 */
#include "core/backend/QtHttpTransport.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroSignal>

namespace kavel {

namespace {

// Why the transport itself ended an exchange; Qt reports each of these as OperationCanceledError.
enum class AbortReason { none, idleTimeout, totalTimeout, tooLarge, cancelled };

// Codes not listed here become other, and so does every error Qt derives from an HTTP status.
TransportError::Kind kindOf(QNetworkReply::NetworkError error)
{
    using Kind = TransportError::Kind;
    switch (error) {
    case QNetworkReply::TimeoutError:
        return Kind::timedOut;
    case QNetworkReply::NetworkSessionFailedError:
        return Kind::notConnectedToInternet;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return Kind::networkConnectionLost;
    case QNetworkReply::ConnectionRefusedError:
        return Kind::cannotConnectToHost;
    case QNetworkReply::HostNotFoundError:
        return Kind::cannotFindHost;
    case QNetworkReply::SslHandshakeFailedError:
        return Kind::secureConnectionFailed;
    case QNetworkReply::OperationCanceledError:
        return Kind::cancelled;
    default:
        return Kind::other;
    }
}

// Connection and proxy failures; any other error with a status is Qt's reading of the status itself.
bool isConnectionError(QNetworkReply::NetworkError error)
{
    // Relies on the numeric order of QNetworkReply::NetworkError: connection errors and proxy
    // errors come before ContentAccessDenied, the first of the errors derived from HTTP statuses.
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

} // namespace

QtHttpTransport::QtHttpTransport(std::chrono::milliseconds idleTimeout, std::chrono::milliseconds totalTimeout,
                                 qint64 maxResponseBytes, QObject *parent)
    : QObject(parent)
    , m_idleTimeout(idleTimeout)
    , m_totalTimeout(totalTimeout)
    , m_maxResponseBytes(maxResponseBytes)
{
    // A 3xx reply comes back to the caller as an ordinary response with its headers.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

bool QtHttpTransport::isLoopback(const QUrl &url)
{
    const QString host = url.host();
    // A literal address is checked as such; any other host name is not resolved, so only
    // "localhost" itself counts among names.
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

void QtHttpTransport::trustOnLoopback(QList<QSslCertificate> certificates)
{
    // Replaces any earlier list. An empty list turns loopback trust off, because send() skips the
    // step when the list is empty.
    m_loopbackCertificates = std::move(certificates);
}

QCoro::Task<std::expected<HttpResponse, TransportError>> QtHttpTransport::send(HttpRequest request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : std::as_const(request.headers)) {
        networkRequest.setRawHeader(name, value);
    }
    // Never answered from a cache.
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The certificates are added to the request's existing CA list, so the normal roots stay
    // trusted as well.
    if (!m_loopbackCertificates.isEmpty() && isLoopback(request.url)) {
        QSslConfiguration tls = networkRequest.sslConfiguration();
        tls.addCaCertificates(m_loopbackCertificates);
        networkRequest.setSslConfiguration(tls);
    }

    QNetworkReply *raw = m_network.sendCustomRequest(networkRequest, request.method, request.body);
    // The QPointer becomes null if the reply is destroyed while the coroutine is suspended. The
    // raw pointer is still used to parent the timers and to make the connections.
    QPointer<QNetworkReply> reply = raw;
    AbortReason reason = AbortReason::none;
    bool certificateUntrusted = false;
    // Only the first reason is kept, and only a running reply is aborted. A timer or stop request
    // arriving after an abort therefore cannot change the reported cause.
    const auto abortFor = [&reason, reply](AbortReason why) {
        if (reason == AbortReason::none && reply && reply->isRunning()) {
            reason = why;
            reply->abort();
        }
    };

    // The timers belong to the reply, so an abort that ends this coroutine from inside a timer's own
    // signal never destroys that timer; the connections end with this frame's context object.
    QObject context;
    // Measures silence: restarted on upload progress, new headers and download progress.
    auto *idle = new QTimer(raw);
    idle->setSingleShot(true);
    idle->setInterval(m_idleTimeout);
    // Bounds the whole exchange; it is started once and never restarted.
    auto *total = new QTimer(raw);
    total->setSingleShot(true);
    total->setInterval(m_totalTimeout);
    connect(idle, &QTimer::timeout, &context, [&abortFor] { abortFor(AbortReason::idleTimeout); });
    connect(total, &QTimer::timeout, &context, [&abortFor] { abortFor(AbortReason::totalTimeout); });
    const auto progressed = [idle] { idle->start(); };
    connect(raw, &QNetworkReply::uploadProgress, &context, progressed);
    connect(raw, &QNetworkReply::metaDataChanged, &context, progressed);
    // Both the bytes received and the announced total are checked, so an oversized Content-Length
    // is refused before its body arrives. With a cap of 1000000, a reply announcing 2000000 aborts
    // at the first progress signal.
    connect(raw, &QNetworkReply::downloadProgress, &context, [this, idle, &abortFor](qint64 received, qint64 expected) {
        if (received > m_maxResponseBytes || expected > m_maxResponseBytes) {
            abortFor(AbortReason::tooLarge);
            return;
        }
        idle->start();
    });
    // TLS errors are not ignored, so Qt still fails the handshake. The flag only chooses the error
    // kind afterwards.
    connect(raw, &QNetworkReply::sslErrors, &context, [&certificateUntrusted] { certificateUntrusted = true; });
    // Unregistered when this frame ends, so a later stop request cannot reach the dead lambda.
    std::stop_callback onStop(request.cancellation, [&abortFor] { abortFor(AbortReason::cancelled); });
    idle->start();
    total->start();

    // An abort made during setup, such as one from a stop already requested, may have finished the
    // reply already. Waiting for finished would then never end.
    if (reply && !reply->isFinished()) {
        co_await qCoro(raw, &QNetworkReply::finished);
    }
    if (!reply) {
        co_return std::unexpected(
            TransportError { TransportError::Kind::cancelled, QStringLiteral("The request was abandoned") });
    }
    // Stopped so that neither timer can fire between here and the reply's deferred deletion.
    idle->stop();
    total->stop();
    // Deferred, because the reply is still read below. The timers are its children and go with it.
    reply->deleteLater();

    // Every abort by the transport reaches this point as OperationCanceledError; the recorded
    // reason turns it into a specific error.
    switch (reason) {
    case AbortReason::idleTimeout:
    case AbortReason::totalTimeout:
        co_return std::unexpected(
            TransportError { TransportError::Kind::timedOut, QStringLiteral("The request timed out") });
    case AbortReason::tooLarge:
        co_return std::unexpected(
            TransportError { TransportError::Kind::responseTooLarge, QStringLiteral("The response is too large") });
    case AbortReason::cancelled:
        co_return std::unexpected(
            TransportError { TransportError::Kind::cancelled, QStringLiteral("The request was cancelled") });
    case AbortReason::none:
        break;
    }

    // A missing status means no HTTP answer arrived. An error status such as 404 has a status and
    // no connection error, so it falls through and is returned as a response.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isConnectionError(reply->error())) {
        const TransportError::Kind kind
            = certificateUntrusted ? TransportError::Kind::serverCertificateUntrusted : kindOf(reply->error());
        co_return std::unexpected(TransportError { kind, reply->errorString() });
    }
    // Checked again on the whole body as read, apart from the progress signals.
    const QByteArray body = reply->readAll();
    if (body.size() > m_maxResponseBytes) {
        co_return std::unexpected(
            TransportError { TransportError::Kind::responseTooLarge, QStringLiteral("The response is too large") });
    }
    // Headers keep Qt's order and any repeated names.
    HttpResponse response { status.toInt(), {}, body };
    for (const auto &[name, value] : reply->rawHeaderPairs()) {
        response.headers.append({ name, value });
    }
    co_return response;
}

} // namespace kavel
