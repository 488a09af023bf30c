#pragma once

#include "core/ports/HttpTransport.h"

#include <QNetworkAccessManager>

namespace kavel::testing {

// HttpTransport over Qt Network, so core clients can talk to a real server in tests.
class NetworkTransport : public HttpTransport
{
public:
    QCoro::Task<std::expected<HttpResponse, TransportError>> send(HttpRequest request) override;

private:
    QNetworkAccessManager m_network;
};

} // namespace kavel::testing
