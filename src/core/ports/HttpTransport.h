#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <stop_token>

namespace kavel {

struct HttpRequest
{
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // A stop request aborts the exchange, which then fails as cancelled.
    std::stop_token cancellation;
};

struct HttpResponse
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// Why a request produced no HTTP answer.
struct TransportError
{
    enum class Kind {
        timedOut,
        notConnectedToInternet,
        networkConnectionLost,
        cannotConnectToHost,
        cannotFindHost,
        secureConnectionFailed,
        serverCertificateUntrusted,
        cancelled,
        responseTooLarge,
        other,
    };

    Kind kind = Kind::other;
    QString description;
};

// Sends one HTTP request and completes once with the answer or the reason there is none.
class HttpTransport
{
public:
    virtual ~HttpTransport() = default;

    virtual QCoro::Task<std::expected<HttpResponse, TransportError>> send(HttpRequest request) = 0;
};

} // namespace kavel
