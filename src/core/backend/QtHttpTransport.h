#pragma once

#include "core/backend/AccountUsageConfig.h"
#include "core/ports/HttpTransport.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QSslCertificate>

namespace kavel {

// HttpTransport over Qt Network: idle and total time-outs of its own, redirects handed back
// unfollowed, and answers above a size cap refused.
class QtHttpTransport : public QObject, public HttpTransport
{
    Q_OBJECT

public:
    explicit QtHttpTransport(std::chrono::milliseconds idleTimeout = AccountUsageConfig::requestTimeout,
                             std::chrono::milliseconds totalTimeout = AccountUsageConfig::resourceTimeout,
                             qint64 maxResponseBytes = AccountUsageConfig::maxResponseBytes, QObject *parent = nullptr);

    QCoro::Task<std::expected<HttpResponse, TransportError>> send(HttpRequest request) override;

    // Trusts these certificates as well, but only on connections to a loopback host, so a local
    // development server's own certificate can never vouch for anything else.
    void trustOnLoopback(QList<QSslCertificate> certificates);
    static bool isLoopback(const QUrl &url);

private:
    QNetworkAccessManager m_network;
    QList<QSslCertificate> m_loopbackCertificates;
    std::chrono::milliseconds m_idleTimeout;
    std::chrono::milliseconds m_totalTimeout;
    qint64 m_maxResponseBytes;
};

} // namespace kavel
