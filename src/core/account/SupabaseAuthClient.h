#pragma once

#include "core/account/SharedAuthLocalStorage.h"
#include "core/ports/HostedAuthClient.h"

#include <QList>
#include <QUrl>

#include <chrono>
#include <coroutine>

namespace kavel {

class HttpTransport;
class Scheduler;

// The hosted authentication service's REST endpoints over HttpTransport. The session is kept as
// JSON under sessionStorageKey and read back on creation, so a later process finds it.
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
    std::optional<HostedSession> currentSession() const override { return m_session; }
    QCoro::Task<std::expected<HostedSession, HostedAuthFailure>> validSession() override;
    QCoro::Task<std::expected<void, HostedAuthFailure>> signOut() override;
    void retire() override;

    // The session's JSON form, as the service sends it and as it is stored.
    static QByteArray encodeSession(const HostedSession &session);
    static std::optional<HostedSession> decodeSession(const QByteArray &json, const QDateTime &now);

private:
    // Suspends a caller until the refresh in flight has ended.
    struct RefreshWait
    {
        SupabaseAuthClient *client;
        bool await_ready() const noexcept { return !client->m_refreshing; }
        void await_suspend(std::coroutine_handle<> handle) { client->m_refreshWaiters.append(handle); }
        void await_resume() const noexcept { }
    };

    QCoro::Task<std::expected<HostedSession, HostedAuthFailure>> refresh(HostedSession session);
    QCoro::Task<std::expected<HttpResponse, HostedAuthFailure>> post(QString pathAndQuery, QByteArray body,
                                                                     std::optional<QString> accessToken);
    std::expected<HostedSession, HostedAuthFailure> keep(const HttpResponse &response);
    void forget();

    QUrl m_projectURL;
    QString m_anonKey;
    SharedAuthLocalStorage m_storage;
    HttpTransport &m_transport;
    Scheduler &m_scheduler;
    std::optional<HostedSession> m_session;
    bool m_refreshing = false;
    bool m_retired = false;
    QList<std::coroutine_handle<>> m_refreshWaiters;
};

} // namespace kavel
