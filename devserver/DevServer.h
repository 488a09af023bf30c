#pragma once

#include "devserver/ApiErrors.h"
#include "devserver/BearerAuth.h"
#include "devserver/BudgetLedger.h"
#include "devserver/DevServerConfig.h"
#include "devserver/DevStore.h"
#include "devserver/HostedAuthService.h"
#include "devserver/IncomingRequest.h"
#include "devserver/TranslationEngine.h"

#include <QAbstractHttpServer>
#include <QHash>

#include <functional>
#include <memory>

namespace kavel::devserver {

class DevClock;

// The development backend: the product's API under /api, the hosted sign-in stand-in under
// /hosted and, only when enabled, test controls under /test.
class DevServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    DevServer(DevServerConfig config, DevClock &clock, std::unique_ptr<TranslationEngine> engine,
              QObject *parent = nullptr);
    ~DevServer() override;

    // Opens the database and starts listening.
    std::expected<void, QString> start();
    quint16 port() const { return m_port; }
    quint16 tlsPort() const { return m_tlsPort; }
    HostedAuthService &hosted() { return m_hosted; }
    // Stops listening, answers what is in flight (newer requests get 503) and calls drained when
    // nothing is left or after timeoutMs.
    void drain(int timeoutMs, std::function<void()> drained);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Reply
    {
        std::function<void(const ApiResponse &)> send;
        // Whether the client can still receive the answer.
        std::function<bool()> wanted;
        void operator()(const ApiResponse &response) const { send(response); }
    };
    struct Hook
    {
        int status = 0;
        int delayMs = 0;
        bool drop = false;
        int remaining = 0;
    };

    void requestLanded();
    void finishDrain();
    void dispatch(const IncomingRequest &request, const Reply &reply, QTcpSocket *socket);
    void route(const IncomingRequest &request, const Reply &reply);
    bool applyHook(const IncomingRequest &request, const Reply &reply, QTcpSocket *socket);
    ApiResponse testControl(const IncomingRequest &request);

    ApiResponse authExternal(const IncomingRequest &request);
    ApiResponse authLogin(const IncomingRequest &request);
    ApiResponse authSignup(const IncomingRequest &request);
    ApiResponse health(const IncomingRequest &request);
    ApiResponse authMe(const IncomingRequest &request);
    ApiResponse authLogout(const IncomingRequest &request);
    ApiResponse accountUsage(const IncomingRequest &request);
    void translate(const IncomingRequest &request, const Reply &reply, bool word);
    void verify(const IncomingRequest &request, const Reply &reply);

    ApiResponse signedIn(const UserRecord &user, int status);
    nlohmann::json userJson(const UserRecord &user) const;
    // Charges the request and builds the success answer, or the refusal.
    ApiResponse charged(const AuthContext &context, const QString &endpoint, qint64 price,
                        const std::function<nlohmann::json(const UsageSummary &)> &body);
    std::expected<AuthContext, ApiResponse> authorizeBillable(const IncomingRequest &request);
    // The caller's account and the request's JSON object, or the answer that refuses the request.
    std::expected<std::pair<AuthContext, nlohmann::json>, ApiResponse> billableRequest(const IncomingRequest &request);

    DevServerConfig m_config;
    DevClock &m_clock;
    std::unique_ptr<TranslationEngine> m_engine;
    DevStore m_store;
    BearerAuth m_bearer;
    BudgetLedger m_ledger;
    HostedAuthService m_hosted;
    QHash<QString, Hook> m_hooks;
    int m_inFlight = 0;
    bool m_draining = false;
    std::function<void()> m_drained;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
};

} // namespace kavel::devserver
