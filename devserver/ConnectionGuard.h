#pragma once

#include "devserver/ApiErrors.h"
#include "devserver/RequestFramer.h"

#include <QObject>

class QTcpSocket;
class QTimer;

namespace kavel::devserver {

// Watches one connection's incoming bytes ahead of the HTTP layer (see GuardedTcpServer).
class ConnectionGuard : public QObject
{
public:
    ConnectionGuard(QTcpSocket *socket, int idleTimeoutMs, qint64 maxBodyBytes);

    // A complete answer that also closes the connection, for refusals made before the HTTP layer.
    static QByteArray closingAnswer(ApiResponse response);

private:
    void inspect();
    void refuse(RequestFramer::Verdict verdict);
    void timedOut();

    QTcpSocket *m_socket;
    QTimer *m_timer;
    RequestFramer m_framer;
    qint64 m_maxBodyBytes;
    bool m_answered = false;
};

} // namespace kavel::devserver
