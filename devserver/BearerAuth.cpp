/*
 * Issues and checks bearer tokens against DevStore, which holds only each token's digest with its
 * user, provider, session and expiry. DevClock supplies the issue and expiry instants. issue draws
 * a random token and stores it through remember. authenticate parses an Authorization header and
 * answers with the caller's context or a 401 response.
 */
#include "devserver/BearerAuth.h"

#include "devserver/DevClock.h"
#include "devserver/Secrets.h"

namespace kavel::devserver {

BearerAuth::BearerAuth(DevStore &store, const DevClock &clock)
    : m_store(store)
    , m_clock(clock)
{ }

// Expiry is the clock's now plus lifetimeSeconds; the result is whatever insertToken reports.
bool BearerAuth::remember(const QString &token, const QString &userId, const QString &provider,
                          const QString &sessionId, qint64 lifetimeSeconds)
{
    const QDateTime now = m_clock.now();
    return m_store.insertToken(Secrets::tokenDigest(token), userId, provider, sessionId, now,
                               now.addSecs(lifetimeSeconds));
}

std::optional<QString> BearerAuth::issue(const QString &userId, const QString &provider, const QString &sessionId,
                                         qint64 lifetimeSeconds)
{
    const QString token = Secrets::randomToken();
    if (!remember(token, userId, provider, sessionId, lifetimeSeconds)) {
        return std::nullopt;
    }
    return token;
}

std::expected<AuthContext, ApiResponse> BearerAuth::authenticate(const QByteArray &authorizationHeader)
{
    const QByteArray header = authorizationHeader.trimmed();
    const qsizetype space = header.indexOf(' ');
    // The scheme word is compared case-insensitively, so "bearer abc" passes. A header with no
    // space, such as "Bearer" alone, counts as missing.
    if (space < 0 || header.first(space).compare("Bearer", Qt::CaseInsensitive) != 0) {
        return std::unexpected(ApiErrors::missingBearerToken());
    }
    const QString token = QString::fromLatin1(header.mid(space + 1).trimmed());
    if (token.isEmpty()) {
        return std::unexpected(ApiErrors::missingBearerToken());
    }
    const QString digest = Secrets::tokenDigest(token);
    const auto record = m_store.tokenByDigest(digest);
    if (!record || record->revoked) {
        return std::unexpected(ApiErrors::invalidToken());
    }
    // A token counts as expired from its expiry instant on, since equality already fails. The
    // checks run in order: unknown or revoked, then expired, then missing user.
    if (record->expiresAt <= m_clock.now()) {
        return std::unexpected(ApiErrors::sessionExpired());
    }
    const auto &user = record->user;
    if (!user) {
        return std::unexpected(
            ApiErrors::error(401, QStringLiteral("User not found"), QStringLiteral("auth_user_not_found")));
    }
    return AuthContext { *user, record->provider, record->sessionId, digest };
}

} // namespace kavel::devserver
