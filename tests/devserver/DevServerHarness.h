#pragma once

#include "devserver/DevClock.h"
#include "devserver/DevServer.h"
#include "devserver/DevServerConfig.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace kavel::testing {

struct HttpResult
{
    int status = 0;
    QByteArray body;
    nlohmann::json json; // null when the body is not JSON
    QByteArray header(const QByteArray &name) const;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool transportFailed = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// Comparable forms of JSON values for QCOMPARE.
inline QString text(const nlohmann::json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

inline qint64 integer(const nlohmann::json &value)
{
    return value.is_number_integer() ? value.get<qint64>() : -1;
}

// A real HTTP call on the event loop, waited for with a signal spy.
HttpResult httpCall(QNetworkAccessManager &network, const QByteArray &method, const QUrl &url,
                    const QByteArray &body = {}, const QList<QPair<QByteArray, QByteArray>> &headers = {});

// Writes raw bytes on one connection and returns everything received until the server closes it or
// waitMs pass. closed tells which.
struct RawExchange
{
    QByteArray received;
    bool closed = false;
};
RawExchange rawExchange(quint16 port, const QByteArray &bytes, int waitMs);

// Tiny dictd dictionaries (plain .dict files) for exact translation tests.
void writeFixtureDictionaries(const QString &directory);

// A development server on an ephemeral 127.0.0.1 port with its own database and a pinned clock.
class DevServerHarness
{
public:
    explicit DevServerHarness(std::function<void(devserver::DevServerConfig &)> adjust = {},
                              std::unique_ptr<devserver::TranslationEngine> engine = {});

    // Replaces the running server with a new one on the same database (a restart).
    void restart();
    devserver::DevServer &server() { return *m_server; }
    devserver::DevClock &clock() { return m_clock; }
    const devserver::DevServerConfig &config() const { return m_config; }
    QUrl url(const QString &path) const;

    HttpResult get(const QString &path, const QString &token = {});
    HttpResult post(const QString &path, const nlohmann::json &body, const QString &token = {});
    HttpResult postRaw(const QString &path, const QByteArray &body,
                       const QList<QPair<QByteArray, QByteArray>> &headers);

    // Signs up a fresh account and returns its bearer token.
    QString signUp(const QString &email, const QString &username);

    QNetworkAccessManager network;

private:
    void startServer(std::unique_ptr<devserver::TranslationEngine> engine);

    QTemporaryDir m_directory;
    devserver::DevServerConfig m_config;
    devserver::DevClock m_clock;
    std::unique_ptr<devserver::DevServer> m_server;
};

} // namespace kavel::testing
