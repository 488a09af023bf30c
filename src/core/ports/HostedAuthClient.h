#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <expected>

namespace kavel {

// A session of the hosted authentication service.
struct HostedSession
{
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;
    QString userId;
    QString email;
    QVariantMap userMetadata;
    QVariantMap appMetadata;
};

struct HostedAuthFailure
{
    enum class Kind { noSession, rejected, transport, invalidResponse };
    Kind kind = Kind::transport;
    QString description;
};

// The hosted authentication service: OpenID Connect sign-in, the stored session, refresh, sign-out.
class HostedAuthClient
{
public:
    virtual ~HostedAuthClient() = default;

    // Signs in with a provider's identity token ("google", "apple"), an optional nonce.
    virtual QCoro::Task<std::expected<HostedSession, HostedAuthFailure>>
    signInWithIdToken(QString provider, QString idToken, QString nonce) = 0;
    // The stored session as it is, without refreshing.
    virtual QCoro::Task<std::expected<HostedSession, HostedAuthFailure>> currentSession() = 0;
    // The stored session, refreshed first when its access token has expired or nearly so.
    virtual QCoro::Task<std::expected<HostedSession, HostedAuthFailure>> validSession() = 0;
    // Ends every session of the user and forgets the stored one.
    virtual QCoro::Task<std::expected<void, HostedAuthFailure>> signOut() = 0;
};

} // namespace kavel
