#pragma once

#include "core/ports/HttpTransport.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>

namespace kavel {

// A session of the hosted authentication service.
struct HostedSession
{
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;
    QString userId;
    QString email;
    nlohmann::json userMetadata = nlohmann::json::object();
    nlohmann::json appMetadata = nlohmann::json::object();
    // The provider of each linked identity, in the service's order.
    QStringList identityProviders;

    friend bool operator==(const HostedSession &, const HostedSession &) = default;
};

struct HostedAuthFailure
{
    enum class Kind {
        noSession, // nothing is stored
        rejected, // the service refused the token or the refresh token
        serverError, // the service failed; the session may still be good
        transport, // no answer; see transportError
        invalidResponse, // an answer that is not a session
        storage, // the session could not be kept
    };
    Kind kind = Kind::transport;
    QString description;
    std::optional<TransportError> transportError;
};

// The hosted authentication service: OpenID Connect sign-in, the stored session, refresh, sign-out.
class HostedAuthClient
{
public:
    virtual ~HostedAuthClient() = default;

    // Signs in with a provider's identity token ("google", "apple") and an optional nonce; keeps the session.
    virtual QCoro::Task<std::expected<HostedSession, HostedAuthFailure>>
    signInWithIdToken(QString provider, QString idToken, std::optional<QString> nonce) = 0;
    // Reads the session an earlier process kept; until it has, there is no current session.
    virtual QCoro::Task<> loadStoredSession() { co_return; }
    // The session held locally, without network.
    virtual std::optional<HostedSession> currentSession() const = 0;
    // The stored session, refreshed first when its access token has expired or nearly so.
    virtual QCoro::Task<std::expected<HostedSession, HostedAuthFailure>> validSession() = 0;
    // Ends every session of the user and forgets the stored one.
    virtual QCoro::Task<std::expected<void, HostedAuthFailure>> signOut() = 0;
    // Forgets the session here without telling the service; answers still in flight are not kept.
    virtual void retire() = 0;
};

} // namespace kavel
