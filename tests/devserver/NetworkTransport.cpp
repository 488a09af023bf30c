/*
 * Adapts HttpTransport onto a Qt network manager: each request is sent as given, and either the
 * status, headers and body come back, or an error when no HTTP status was received.
 */
#include "NetworkTransport.h"

#include <QNetworkReply>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace kavel::testing {

QCoro::Task<std::expected<HttpResponse, TransportError>> NetworkTransport::send(HttpRequest request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers) {
        networkRequest.setRawHeader(name, value);
    }
    // The unique_ptr owns the reply, so it is deleted when the coroutine finishes on either path.
    std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(networkRequest, request.method, request.body));
    // Suspends until the reply has finished.
    co_await reply.get();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A zero status means no HTTP response; any real status, including 4xx and 5xx, is returned as
    // a response.
    if (status == 0) {
        co_return std::unexpected(TransportError { TransportError::Kind::other, reply->errorString() });
    }
    co_return HttpResponse { status, reply->rawHeaderPairs(), reply->readAll() };
}

} // namespace kavel::testing
