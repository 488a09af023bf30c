/*
 * Keeps one hosted-auth session in memory and in keychain-backed storage, exchanging provider ID
 * tokens for sessions and refreshing them through the service's token endpoint. Every successful
 * answer passes through keep, which decodes it, replaces m_session, counts the change and writes
 * the encoded form to storage; forget clears both. m_sessionChanges lets loadStoredSession drop a
 * stale read, and m_refreshing with its waiters lets only one refresh run at a time. Once retired,
 * the client still returns answers to callers but stores none.
 */
#include "core/account/SupabaseAuthClient.h"

#include "core/account/JsonFields.h"
#include "core/ports/HttpTransport.h"
#include "core/ports/Scheduler.h"

namespace kavel {

namespace {

HostedAuthFailure failure(HostedAuthFailure::Kind kind, const QString &description)
{
    return HostedAuthFailure { kind, description, std::nullopt };
}

// Used for every status of 500 or above; for example, 503 becomes "The hosted auth service
// answered 503".
HostedAuthFailure serverFailure(int status)
{
    return failure(HostedAuthFailure::Kind::serverError,
                   QStringLiteral("The hosted auth service answered %1").arg(status));
}

// The service words its refusals in one of several members.
QString serviceMessage(const QByteArray &body)
{
    const auto json = JsonFields::parseObject(body);
    if (json) {
        // The first string member in this order wins: {"msg":"a","error":"b"} gives "a", and
        // members that are not strings are skipped.
        for (const char *key : { "error_description", "msg", "message", "error" }) {
            const auto it = json->find(key);
            if (it != json->end() && it->is_string()) {
                return JsonFields::fromStd(it->get<std::string>());
            }
        }
    }
    return QStringLiteral("The request was refused");
}

nlohmann::json objectMember(const nlohmann::json &json, const char *key)
{
    const auto it = json.find(key);
    // A missing or non-object member becomes {}, so later lookups need no checks.
    return it != json.end() && it->is_object() ? *it : nlohmann::json::object();
}

QString stringMember(const nlohmann::json &json, const char *key)
{
    const auto it = json.find(key);
    // A missing or non-string member gives an empty string, which decodeSession treats as no
    // token.
    return it != json.end() && it->is_string() ? JsonFields::fromStd(it->get<std::string>()) : QString();
}

} // namespace

SupabaseAuthClient::SupabaseAuthClient(QUrl projectURL, QString anonKey, SharedAuthLocalStorage storage,
                                       HttpTransport &transport, Scheduler &scheduler)
    : m_projectURL(std::move(projectURL))
    , m_anonKey(std::move(anonKey))
    , m_storage(std::move(storage))
    , m_transport(transport)
    , m_scheduler(scheduler)
{ }

QCoro::Task<> SupabaseAuthClient::loadStoredSession()
{
    // keep and forget each increment the counter, so a different value after the await means the
    // session was set or cleared meanwhile.
    const int changesBefore = m_sessionChanges;
    const QString key(sessionStorageKey);
    const auto stored = co_await m_storage.retrieve(key);
    // A sign-in or sign-out while the keychain answered knows better than what it held before.
    if (m_retired || m_sessionChanges != changesBefore || !stored || !stored->data) {
        co_return;
    }
    // Bytes that do not decode set m_session to empty without any error being reported.
    m_session = decodeSession(*stored->data, m_scheduler.now());
}

QByteArray SupabaseAuthClient::encodeSession(const HostedSession &session)
{
    // Writes the shape that decodeSession reads, with an absolute expires_at in epoch seconds, so
    // a reload does not depend on when it happens.
    nlohmann::json identities = nlohmann::json::array();
    for (const QString &provider : session.identityProviders) {
        identities.push_back({ { "provider", JsonFields::toStd(provider) } });
    }
    const nlohmann::json json {
        { "access_token", JsonFields::toStd(session.accessToken) },
        { "refresh_token", JsonFields::toStd(session.refreshToken) },
        { "token_type", "bearer" },
        { "expires_at", session.expiresAt.toSecsSinceEpoch() },
        { "user",
          { { "id", JsonFields::toStd(session.userId) },
            { "email", JsonFields::toStd(session.email) },
            { "user_metadata", session.userMetadata },
            { "app_metadata", session.appMetadata },
            { "identities", identities } } },
    };
    return JsonFields::dump(json);
}

std::optional<HostedSession> SupabaseAuthClient::decodeSession(const QByteArray &bytes, const QDateTime &now)
{
    const auto json = JsonFields::parseObject(bytes);
    if (!json) {
        return std::nullopt;
    }
    HostedSession session;
    session.accessToken = stringMember(*json, "access_token");
    session.refreshToken = stringMember(*json, "refresh_token");
    // Both tokens are required, so a body without them, such as an error object, is not a session.
    if (session.accessToken.isEmpty() || session.refreshToken.isEmpty()) {
        return std::nullopt;
    }
    const auto expiresAt = json->find("expires_at");
    const auto expiresIn = json->find("expires_in");
    // An absolute expires_at takes precedence over expires_in; expires_in 3600 read at 12:00 UTC
    // gives 13:00 UTC. Without either member, no session is decoded.
    if (expiresAt != json->end() && expiresAt->is_number()) {
        session.expiresAt = QDateTime::fromSecsSinceEpoch(expiresAt->get<qint64>(), Qt::UTC);
    } else if (expiresIn != json->end() && expiresIn->is_number()) {
        session.expiresAt = now.addSecs(expiresIn->get<qint64>());
    } else {
        return std::nullopt;
    }
    // User fields are lenient: a missing user leaves the id and e-mail empty rather than failing.
    const nlohmann::json user = objectMember(*json, "user");
    session.userId = stringMember(user, "id");
    session.email = stringMember(user, "email");
    session.userMetadata = objectMember(user, "user_metadata");
    session.appMetadata = objectMember(user, "app_metadata");
    const auto identities = user.find("identities");
    if (identities != user.end() && identities->is_array()) {
        for (const auto &identity : *identities) {
            // Entries that are not objects are skipped, and an object without a provider adds an
            // empty name.
            if (identity.is_object()) {
                session.identityProviders.append(stringMember(identity, "provider"));
            }
        }
    }
    return session;
}

QCoro::Task<std::expected<HttpResponse, HostedAuthFailure>>
SupabaseAuthClient::post(QString pathAndQuery, QByteArray body, std::optional<QString> accessToken)
{
    HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    // A trailing slash is stripped, so a project URL with or without one gives a single slash
    // before /auth.
    request.url = QUrl(m_projectURL.toString(QUrl::StripTrailingSlash) + pathAndQuery);
    // Without an access token, the anon key also serves as the bearer; signOut passes the
    // session's token instead.
    request.headers = {
        { QByteArrayLiteral("apikey"), m_anonKey.toUtf8() },
        { QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + accessToken.value_or(m_anonKey).toUtf8() },
        { QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") },
    };
    request.body = std::move(body);
    auto result = co_await m_transport.send(std::move(request));
    // Only transport errors fail here; HTTP error statuses come back as responses for the caller
    // to sort, and the transport error is kept whole.
    if (!result) {
        co_return std::unexpected(
            HostedAuthFailure { HostedAuthFailure::Kind::transport, result.error().description, result.error() });
    }
    co_return *result;
}

QCoro::Task<std::expected<HostedSession, HostedAuthFailure>> SupabaseAuthClient::keep(HttpResponse response)
{
    auto session = decodeSession(response.body, m_scheduler.now());
    if (!session) {
        co_return std::unexpected(failure(HostedAuthFailure::Kind::invalidResponse,
                                          QStringLiteral("The hosted auth service answered without a session")));
    }
    if (m_retired) {
        // Signed out meanwhile: the answer must not bring the session back.
        co_return HostedSession(*session);
    }
    // Memory is set before the store is awaited, so a failed write still leaves the session in
    // memory; signInWithIdToken undoes that, but refresh does not.
    m_session = session;
    ++m_sessionChanges;
    const QString key(sessionStorageKey);
    const QByteArray encoded = encodeSession(*session);
    if (auto stored = co_await m_storage.store(key, encoded); !stored) {
        co_return std::unexpected(failure(HostedAuthFailure::Kind::storage, stored.error().errorDescription()));
    }
    co_return HostedSession(*session);
}

void SupabaseAuthClient::forget()
{
    // Memory is cleared at once, and the counter tells a pending loadStoredSession to drop its
    // read.
    m_session.reset();
    ++m_sessionChanges;
    // Not awaited: the keychain runs its operations in order, so a later store lands after it.
    (void)m_storage.remove(QString(sessionStorageKey));
}

void SupabaseAuthClient::retire()
{
    // Set before forget; once it is set, keep returns sessions without storing them and
    // loadStoredSession ignores what it reads.
    m_retired = true;
    forget();
}

QCoro::Task<std::expected<HostedSession, HostedAuthFailure>>
SupabaseAuthClient::signInWithIdToken(QString provider, QString idToken, std::optional<QString> nonce)
{
    nlohmann::json body { { "provider", JsonFields::toStd(provider) }, { "id_token", JsonFields::toStd(idToken) } };
    // When no nonce is given, the member is omitted rather than sent as null.
    if (nonce) {
        body["nonce"] = JsonFields::toStd(*nonce);
    }
    auto response
        = co_await post(QStringLiteral("/auth/v1/token?grant_type=id_token"), JsonFields::dump(body), std::nullopt);
    if (!response) {
        co_return std::unexpected(response.error());
    }
    // Statuses are split three ways: 500 or above is a server error, 300 to 499 is a refusal
    // carrying the service's message, and anything lower is a session to keep.
    if (response->status >= 500) {
        co_return std::unexpected(serverFailure(response->status));
    }
    if (response->status >= 300) {
        co_return std::unexpected(failure(HostedAuthFailure::Kind::rejected, serviceMessage(response->body)));
    }
    auto session = co_await keep(*response);
    if (!session && session.error().kind == HostedAuthFailure::Kind::storage) {
        // A sign-in that cannot be kept has not happened; a refresh keeps its session in memory instead.
        m_session.reset();
    }
    co_return session;
}

QCoro::Task<std::expected<HostedSession, HostedAuthFailure>> SupabaseAuthClient::validSession()
{
    // One refresh at a time: a refresh token is single-use, so a second refresh with it would fail.
    while (m_refreshing) {
        // This is a loop because, after waking, another waiter may already have started the next
        // refresh.
        co_await m_refreshWaiters.wait();
    }
    if (!m_session) {
        co_return std::unexpected(failure(HostedAuthFailure::Kind::noSession, QStringLiteral("Missing session")));
    }
    // The session is refreshed once no more than refreshMargin remains; with a 60-second margin,
    // 61 seconds left returns it as is, and 60 or an expired session triggers a refresh.
    if (m_scheduler.now().secsTo(m_session->expiresAt) > refreshMargin.count()) {
        // A copy: QCoro 0.8 moves from an lvalue of another type handed to co_return.
        co_return HostedSession(*m_session);
    }
    // The flag is set before the first await, so any caller arriving during the request waits.
    m_refreshing = true;
    auto result = co_await refresh(*m_session);
    m_refreshing = false;
    // The waiters look again and find the refreshed session, or none.
    m_refreshWaiters.resumeAll();
    co_return result;
}

QCoro::Task<std::expected<HostedSession, HostedAuthFailure>> SupabaseAuthClient::refresh(HostedSession session)
{
    const nlohmann::json body { { "refresh_token", JsonFields::toStd(session.refreshToken) } };
    auto response = co_await post(QStringLiteral("/auth/v1/token?grant_type=refresh_token"), JsonFields::dump(body),
                                  std::nullopt);
    // A transport or server failure leaves the session in place, so a later validSession can try
    // the same refresh token again.
    if (!response) {
        co_return std::unexpected(response.error());
    }
    if (response->status >= 500) {
        co_return std::unexpected(serverFailure(response->status));
    }
    if (response->status >= 300) {
        // The refresh token is spent or revoked: the stored session can never be used again.
        forget();
        co_return std::unexpected(failure(HostedAuthFailure::Kind::rejected,
                                          QStringLiteral("Invalid refresh token: ") + serviceMessage(response->body)));
    }
    co_return co_await keep(*response);
}

QCoro::Task<std::expected<void, HostedAuthFailure>> SupabaseAuthClient::signOut()
{
    if (!m_session) {
        co_return {};
    }
    // The token is copied because forget clears the session, and the logout request still needs
    // it.
    const QString accessToken = m_session->accessToken;
    // Local state is cleared before the request, so this process counts as signed out even if the
    // request fails.
    forget();
    // The global scope asks the service to end the user's sessions everywhere, not only this one.
    auto response = co_await post(QStringLiteral("/auth/v1/logout?scope=global"), QByteArray(), accessToken);
    if (!response) {
        co_return std::unexpected(response.error());
    }
    // A transport failure or 5xx status is still reported, even though the local session is
    // already gone.
    if (response->status >= 500) {
        co_return std::unexpected(serverFailure(response->status));
    }
    // A refusal means the session had already ended on the service.
    co_return {};
}

} // namespace kavel
