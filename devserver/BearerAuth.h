#pragma once

#include "devserver/ApiErrors.h"
#include "devserver/DevStore.h"

#include <QByteArray>

#include <expected>

namespace kavel::devserver {

class DevClock;

struct AuthContext
{
    UserRecord user;
    QString provider;
    QString sessionId;
    QString tokenDigest;
};

// Bearer tokens: issued at random, kept only as digests, checked for revocation and expiry.
class BearerAuth
{
public:
    BearerAuth(DevStore &store, const DevClock &clock);

    // The new token, or nothing when it could not be stored.
    std::optional<QString> issue(const QString &userId, const QString &provider, const QString &sessionId,
                                 qint64 lifetimeSeconds);
    // Stores a token made elsewhere (the hosted stand-in's signed access tokens).
    bool remember(const QString &token, const QString &userId, const QString &provider, const QString &sessionId,
                  qint64 lifetimeSeconds);
    std::expected<AuthContext, ApiResponse> authenticate(const QByteArray &authorizationHeader);

private:
    DevStore &m_store;
    const DevClock &m_clock;
};

} // namespace kavel::devserver
