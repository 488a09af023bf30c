#include "devserver/GuardedTcpServer.h"

#include "devserver/ConnectionGuard.h"

#include <QTcpSocket>

#include <sys/socket.h>

namespace kavel::devserver {

namespace {

constexpr int listenBacklog = 1024;

} // namespace

GuardedTcpServer::GuardedTcpServer(Limits limits, QObject *parent)
    : QTcpServer(parent)
    , m_limits(limits)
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
    if (m_open >= m_limits.maxConnections) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->write(ConnectionGuard::closingAnswer(ApiErrors::error(503, QStringLiteral("Too many open connections"),
                                                                      QStringLiteral("too_many_connections"))));
        socket->disconnectFromHost();
        return;
    }
    ++m_open;
    connect(socket, &QObject::destroyed, this, [this] { --m_open; });
    new ConnectionGuard(socket, m_limits.idleTimeoutMs, m_limits.maxBodyBytes);
    addPendingConnection(socket);
}

} // namespace kavel::devserver
