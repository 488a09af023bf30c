#pragma once

#include <QTcpServer>

namespace kavel::devserver {

// A listener that watches every connection before the HTTP layer reads it: a request whose
// declared body is over the limit is refused from its head, a request not complete within the idle
// time gets 408, a kept-alive connection idle that long after an answer is closed, and connections
// beyond the limit are turned away, so no client can pile up memory or descriptors.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT

public:
    struct Limits
    {
        int idleTimeoutMs = 30'000;
        qint64 maxBodyBytes = 1024 * 1024;
        int maxConnections = 4096;
    };

    GuardedTcpServer(Limits limits, QObject *parent = nullptr);

    bool listenWithDeepBacklog(const QHostAddress &address, quint16 port);
    int openConnections() const { return m_open; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    Limits m_limits;
    int m_open = 0;
};

} // namespace kavel::devserver
