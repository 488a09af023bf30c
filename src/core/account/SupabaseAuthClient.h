#pragma once

#include "core/account/SharedAuthLocalStorage.h"
#include "core/ports/HostedAuthClient.h"

#include <QObject>
#include <QUrl>

#include <chrono>

namespace kavel {

class HttpTransport;
class Scheduler;

// The hosted authentication service's REST endpoints over HttpTransport. The session is kept as
// JSON under sessionStorageKey and read back on creation, so a later process finds it.
class SupabaseAuthClient : public QObject, public HostedAuthClient
{
    Q_OBJECT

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

    // The session's JSON form, as the service sends it and as it is stored.
    static QByteArray encodeSession(const HostedSession &session);
    static std::optional<HostedSession> decodeSession(const QByteArray &json, const QDateTime &now);

Q_SIGNALS:
    // A refresh ended, well or not; callers that waited on it look again.
    void refreshFinished();

private:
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
};

} // namespace kavel
