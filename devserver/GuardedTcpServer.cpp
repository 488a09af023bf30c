#include "devserver/GuardedTcpServer.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include <sys/socket.h>

namespace kavel::devserver {

namespace {

constexpr int listenBacklog = 1024;

} // namespace

GuardedTcpServer::GuardedTcpServer(int idleTimeoutMs, QObject *parent)
    : QTcpServer(parent)
    , m_idleTimeoutMs(idleTimeoutMs)
{ }

bool GuardedTcpServer::listenWithDeepBacklog(const QHostAddress &address, quint16 port)
{
    if (!listen(address, port)) {
        return false;
    }
    // Qt 6.4 listens with a backlog of 50 whatever setListenBacklogSize() says, so a burst of
    // clients stalls for a SYN retry; listening again on the same socket only deepens the queue.
    ::listen(static_cast<int>(socketDescriptor()), listenBacklog);
    return true;
}

void GuardedTcpServer::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    timer->setInterval(m_idleTimeoutMs);
    // While a request is read or worked on the HTTP layer owns the connection; the clock runs
    // only while the connection waits for a first or a next request.
    auto answered = std::make_shared<bool>(false);
    connect(socket, &QTcpSocket::readyRead, timer, &QTimer::stop);
    connect(socket, &QTcpSocket::bytesWritten, timer, [timer, answered] {
        *answered = true;
        timer->start();
    });
    connect(timer, &QTimer::timeout, socket, [socket, answered] {
        if (*answered) {
            // An idle kept-alive connection is simply closed.
            socket->disconnectFromHost();
            return;
        }
        static const QByteArray body
            = QByteArrayLiteral(R"({"error":"Request timeout: nothing was sent","code":"request_timeout"})");
        socket->write(QByteArrayLiteral("HTTP/1.1 408 Request Timeout\r\nContent-Type: application/json\r\n"
                                        "Connection: close\r\nContent-Length: ")
                      + QByteArray::number(body.size()) + QByteArrayLiteral("\r\n\r\n") + body);
        socket->disconnectFromHost();
    });
    timer->start();
    addPendingConnection(socket);
}

} // namespace kavel::devserver
