#pragma once

#include "core/account/SharedAuthLocalStorage.h"
#include "core/account/WaitingCoroutines.h"
#include "core/ports/HostedAuthClient.h"

#include <QList>
#include <QUrl>

#include <chrono>

namespace kavel {

class HttpTransport;
class Scheduler;

// The hosted authentication service's REST endpoints over HttpTransport. The session is kept as
// JSON under sessionStorageKey and read back by loadStoredSession(), so a later process finds it.
class SupabaseAuthClient : public HostedAuthClient
{
public:
    static constexpr QLatin1StringView sessionStorageKey { "supabase-session" };
    // An access token this close to its expiry is refreshed before use.
    static constexpr std::chrono::seconds refreshMargin { 60 };

    SupabaseAuthClient(QUrl projectURL, QString anonKey, SharedAuthLocalStorage storage, HttpTransport &transport,
                       Scheduler &scheduler);

    QCoro::Task<std::expected<HostedSession, HostedAuthFailure>>
    signInWithIdToken(QString provider, QString idToken, std::optional<QString> nonce) override;
    QCoro::Task<> loadStoredSession() override;
    std::optional<HostedSession> currentSession() const override { return m_session; }
    QCoro::Task<std::expected<HostedSession, HostedAuthFailure>> validSession() override;
    QCoro::Task<std::expected<void, HostedAuthFailure>> signOut() override;
    void retire() override;

    // The session's JSON form, as the service sends it and as it is stored.
    static QByteArray encodeSession(const HostedSession &session);
    static std::optional<HostedSession> decodeSession(const QByteArray &json, const QDateTime &now);

private:
    QCoro::Task<std::expected<HostedSession, HostedAuthFailure>> refresh(HostedSession session);
    QCoro::Task<std::expected<HttpResponse, HostedAuthFailure>> post(QString pathAndQuery, QByteArray body,
                                                                     std::optional<QString> accessToken);
    QCoro::Task<std::expected<HostedSession, HostedAuthFailure>> keep(HttpResponse response);
    void forget();

    QUrl m_projectURL;
    QString m_anonKey;
    SharedAuthLocalStorage m_storage;
    HttpTransport &m_transport;
    Scheduler &m_scheduler;
    std::optional<HostedSession> m_session;
    bool m_refreshing = false;
    bool m_retired = false;
    // Counts the sessions kept and forgotten, so a stored one read meanwhile is known to be stale.
    int m_sessionChanges = 0;
    WaitingCoroutines m_refreshWaiters;
};

} // namespace kavel
