#include "devserver/ConnectionGuard.h"

#include <QTcpSocket>
#include <QTimer>

namespace kavel::devserver {

namespace {

constexpr int refusalLingerMs = 2'000;

} // namespace

ConnectionGuard::ConnectionGuard(QTcpSocket *socket, int idleTimeoutMs, qint64 maxBodyBytes)
    : QObject(socket)
    , m_socket(socket)
    , m_timer(new QTimer(this))
    , m_framer(maxBodyBytes)
    , m_maxBodyBytes(maxBodyBytes)
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(idleTimeoutMs);
    // Connected before the HTTP layer's own handler, so a refusal happens before it buffers anything.
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::inspect);
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        m_answered = true;
        if (!m_timer->isActive()) {
            m_timer->start();
        }
    });
    connect(m_timer, &QTimer::timeout, this, &ConnectionGuard::timedOut);
    m_timer->start();
}

QByteArray ConnectionGuard::closingAnswer(ApiResponse response)
{
    response.headers.append({ QByteArrayLiteral("Connection"), QByteArrayLiteral("close") });
    return ApiErrors::toHttp(response);
}

void ConnectionGuard::inspect()
{
    // The HTTP layer reads everything available on each signal, so what is buffered now is new.
    const QByteArray incoming = m_socket->peek(m_socket->bytesAvailable());
    if (const auto verdict = m_framer.feed(incoming); verdict != RequestFramer::Verdict::ok) {
        refuse(verdict);
        return;
    }
    if (m_framer.atBoundary() && m_framer.completed() > 0) {
        // Every request received is complete: the server is at work and owns the clock.
        m_timer->stop();
    } else if (!m_timer->isActive()) {
        m_timer->start();
    }
}

void ConnectionGuard::refuse(RequestFramer::Verdict verdict)
{
    m_timer->stop();
    // The HTTP layer no longer sees this connection: it would keep every byte of the refused body
    // in its read transaction. From now on what arrives is read and dropped.
    disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
    if (m_socket->isTransactionStarted()) {
        m_socket->commitTransaction();
    }
    m_socket->readAll();
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { m_socket->readAll(); });
    switch (verdict) {
    case RequestFramer::Verdict::bodyTooLarge:
        m_socket->write(closingAnswer(ApiErrors::payloadTooLarge(m_maxBodyBytes)));
        break;
    case RequestFramer::Verdict::headTooLarge:
        m_socket->write(closingAnswer(
            ApiErrors::error(431, QStringLiteral("Request head too large"), QStringLiteral("request_head_too_large"))));
        break;
    case RequestFramer::Verdict::malformed:
    case RequestFramer::Verdict::ok:
        m_socket->write(closingAnswer(
            ApiErrors::error(400, QStringLiteral("Malformed request framing"), QStringLiteral("malformed_request"))));
        break;
    }
    // A client still sending its body reads the answer only once it has sent it: what arrives is
    // dropped unkept for a short while, then the connection is closed.
    QTimer::singleShot(refusalLingerMs, m_socket, [socket = m_socket] { socket->disconnectFromHost(); });
}

void ConnectionGuard::timedOut()
{
    if (m_answered && m_framer.atBoundary()) {
        // An idle kept-alive connection is simply closed.
        m_socket->disconnectFromHost();
        return;
    }
    m_socket->readAll();
    m_socket->write(closingAnswer(
        ApiErrors::error(408,
                         m_framer.atBoundary() ? QStringLiteral("Request timeout: nothing was sent")
                                               : QStringLiteral("Request timeout: the request was not completed"),
                         QStringLiteral("request_timeout"))));
    m_socket->disconnectFromHost();
}

} // namespace kavel::devserver
