#pragma once

#include <QTcpServer>

namespace kavel::devserver {

// A listener that answers 408 and closes a connection that sends nothing within the idle time,
// and closes a kept-alive connection idle that long after an answer, so silent clients cannot
// pile up open sockets.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT

public:
    GuardedTcpServer(int idleTimeoutMs, QObject *parent = nullptr);

    bool listenWithDeepBacklog(const QHostAddress &address, quint16 port);

protected:
    void incomingConnection(qintptr handle) override;

private:
    int m_idleTimeoutMs;
};

} // namespace kavel::devserver
