#pragma once

#include "FakeHttpTransport.h"

#include <QMap>
#include <QUrlQuery>

namespace kavel::testing {

// The value of a request header, empty when it is absent.
inline QByteArray header(const HttpRequest &request, const char *name)
{
    for (const auto &[key, value] : request.headers) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

// Answers by route ("POST /auth/me", "POST /auth/v1/token?grant_type=refresh_token"): each route
// answers its queued replies in turn and then repeats the last one. Unrouted requests fail to connect.
class ScriptedAuthServer
{
public:
    explicit ScriptedAuthServer(FakeHttpTransport &transport)
        : m_transport(transport)
    {
        transport.responder = [this](const HttpRequest &request) { return answer(request); };
    }

    void on(const QString &route, int status, const QByteArray &body,
            std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        m_routes[route].append(FakeHttpTransport::Reply { HttpResponse { status, {}, body }, delay });
    }
    // Forgets the route's replies.
    void reset(const QString &route) { m_routes.remove(route); }
    void failOn(const QString &route, TransportError::Kind kind)
    {
        m_routes[route].append(
            FakeHttpTransport::Reply { std::unexpected(TransportError { kind, QStringLiteral("simulated failure") }) });
    }
    // The routes of the requests sent so far, in order.
    QStringList sent() const
    {
        QStringList routes;
        for (const HttpRequest &request : m_transport.requests) {
            routes.append(routeOf(request));
        }
        return routes;
    }
    static QString routeOf(const HttpRequest &request)
    {
        QString route = QString::fromLatin1(request.method) + u' ' + request.url.path();
        if (request.url.hasQuery()) {
            route += u'?' + request.url.query();
        }
        return route;
    }

private:
    FakeHttpTransport::Reply answer(const HttpRequest &request)
    {
        auto it = m_routes.find(routeOf(request));
        if (it == m_routes.end() || it->isEmpty()) {
            return { std::unexpected(TransportError { TransportError::Kind::cannotConnectToHost, routeOf(request) }) };
        }
        return it->size() > 1 ? it->takeFirst() : it->first();
    }

    FakeHttpTransport &m_transport;
    QMap<QString, QList<FakeHttpTransport::Reply>> m_routes;
};

} // namespace kavel::testing
