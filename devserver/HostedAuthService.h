#pragma once

#include "devserver/ApiErrors.h"
#include "devserver/BearerAuth.h"
#include "devserver/DevServerConfig.h"
#include "devserver/DevStore.h"
#include "devserver/IncomingRequest.h"

#include <QHash>

#include <expected>

namespace kavel::devserver {

class DevClock;

// Stand-in for the hosted sign-in service under /hosted: a development identity provider that
// issues signed identity tokens, and the auth REST endpoints (id-token sign-in, refresh-token
// rotation, logout, user). Its access tokens are bearer tokens of the backend as well.
class HostedAuthService
{
public:
    HostedAuthService(DevStore &store, const DevClock &clock, BearerAuth &bearer, const DevServerConfig &config);

    std::expected<void, QString> initialize();
    // path is the part after "/hosted".
    ApiResponse handle(const IncomingRequest &request, const QString &path);

    // A signed identity token of the development provider (also used by tests).
    QString issueIdentityToken(const QString &provider, const QString &subject, const QString &email,
                               const QString &name, const QString &nonce = {});

private:
    struct PendingCode
    {
        QString provider;
        QString email;
        QString name;
        QString challenge;
        QDateTime expiresAt;
        // Order of issue; the oldest code gives way first.
        quint64 sequence = 0;
    };

    ApiResponse identityProviderToken(const IncomingRequest &request);
    ApiResponse identityProviderAuthorize(const IncomingRequest &request);
    ApiResponse token(const IncomingRequest &request);
    ApiResponse signInWithIdToken(const nlohmann::json &body);
    ApiResponse refresh(const nlohmann::json &body);
    ApiResponse logout(const IncomingRequest &request);
    ApiResponse user(const IncomingRequest &request);

    std::expected<AuthContext, ApiResponse> sessionOf(const IncomingRequest &request);
    std::optional<UserRecord> userForIdentity(const QString &provider, const QString &subject, const QString &email);
    ApiResponse newSessionAnswer(const UserRecord &user, const QString &sessionId, const QString &provider);
    nlohmann::json userJson(const UserRecord &user, const QString &provider);
    bool apiKeyAccepted(const IncomingRequest &request) const;
    // http(s) on this machine, or the application's own callback scheme; never javascript: and the like.
    bool redirectAllowed(const QUrl &redirect) const;

    DevStore &m_store;
    const DevClock &m_clock;
    BearerAuth &m_bearer;
    const DevServerConfig &m_config;
    QByteArray m_signingKey;
    QHash<QString, PendingCode> m_codes;
    quint64 m_codesIssued = 0;
};

} // namespace kavel::devserver
