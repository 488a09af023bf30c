/*
 * Implements AuthService over two session sources: the hosted provider session held by
 * m_providerSessionManager, and a legacy record kept in the keychain and cached in
 * m_cachedLegacySession. Token and provider lookups prefer the hosted session and consult the
 * legacy record only when the manager has none. developmentMock sign-ins go to the backend's
 * development endpoints and store the legacy record. Other providers sign in through the manager,
 * then confirm the user with "/auth/me" and delete the legacy record. m_localSessionChanges is
 * bumped on each local sign-in or sign-out, so the one-time stored-session load can discard a
 * keychain read that was overtaken.
 */
#include "core/account/AuthService.h"

#include "core/account/ExternalAuthConfiguration.h"
#include "core/account/JsonFields.h"
#include "core/account/SupabaseProviderSessionManager.h"
#include "core/app/Logger.h"
#include "core/ports/Keychain.h"

#include <QStringDecoder>

namespace kavel {

namespace {

// The account name of the legacy keychain item, built once for every store, retrieve and remove.
const QString kLegacyAccount = QString(AuthKeychainIdentifiers::legacySessionAccount);

// The Authorization header value: "Bearer " followed by the token as UTF-8.
QByteArray bearer(const QString &token)
{
    return QByteArrayLiteral("Bearer ") + token.toUtf8();
}

const QPair<QByteArray, QByteArray> kJsonContent { QByteArrayLiteral("Content-Type"),
                                                   QByteArrayLiteral("application/json") };

} // namespace

// The runner and the keychain wrapper are built from the same dependencies. The transport is also
// kept directly, for logout's single request without retries.
AuthService::AuthService(Dependencies dependencies)
    : m_baseURL(std::move(dependencies.baseURL))
    , m_transport(dependencies.transport)
    , m_scheduler(dependencies.scheduler)
    , m_runner(dependencies.transport, dependencies.scheduler, dependencies.random)
    , m_keychain(dependencies.keychain, QString(AuthKeychainIdentifiers::service),
                 QString(AuthKeychainIdentifiers::accessGroup))
    , m_providerSessionManager(std::move(dependencies.providerSessionManager))
    , m_logger(dependencies.logger)
{ }

// The first caller moves the state to loading and does the work. Concurrent callers wait until it
// finishes, and every call after that returns at once. A failed keychain read still ends in done,
// so this method never reads again; legacyToken reads the keychain again whenever the cache is
// empty.
QCoro::Task<> AuthService::loadStoredSession()
{
    // A while loop rather than an if, so the state is checked again after each wake-up.
    while (m_storedSessionLoad == StoredSessionLoad::loading) {
        co_await m_storedSessionWaiters.wait();
    }
    if (m_storedSessionLoad == StoredSessionLoad::done) {
        co_return;
    }
    m_storedSessionLoad = StoredSessionLoad::loading;
    co_await m_providerSessionManager->loadStoredSession();
    // The legacy item is read only when the manager has no session and nothing is cached, for
    // example when a development sign-in finished before this load began.
    if (!m_providerSessionManager->hasSession() && !m_cachedLegacySession) {
        const int changesBefore = m_localSessionChanges;
        auto legacy = co_await getPersistedSessionFromKeychain();
        // A sign-in or sign-out while the keychain answered knows better than what it held before.
        if (legacy && m_localSessionChanges == changesBefore) {
            m_cachedLegacySession = *legacy;
        }
    }
    // The state is set to done before waiters resume, so their loop sees done and they return.
    m_storedSessionLoad = StoredSessionLoad::done;
    m_storedSessionWaiters.resumeAll();
}

std::unique_ptr<ExternalProviderSessionManaging>
AuthService::makeDefaultProviderSessionManager(const HostInfo &host, Keychain &keychain, HttpTransport &transport,
                                               Scheduler &scheduler)
{
    // The manager's keychain wrapper uses the same service and access group as AuthService's own
    // wrapper.
    const ExternalAuthConfiguration configuration = ExternalAuthConfiguration::current(host);
    return std::make_unique<SupabaseProviderSessionManager>(
        SupabaseExternalAuthConfiguration { configuration.supabaseURL, configuration.supabaseAnonKey },
        SharedAuthKeychain(keychain, QString(AuthKeychainIdentifiers::service),
                           QString(AuthKeychainIdentifiers::accessGroup)),
        transport, scheduler);
}

std::expected<nlohmann::json, AuthError> AuthService::developmentIdentity(const ExternalAuthSignInRequest &request)
{
    const QString normalizedEmail = request.email().value_or(QString()).trimmed().toLower();
    if (normalizedEmail.isEmpty()) {
        return std::unexpected(AuthError::of(AuthError::Kind::unsupportedDevelopmentAuthRequest));
    }
    const QString subject
        = QStringLiteral("developmentMock:") + request.username().value_or(normalizedEmail).trimmed().toLower();
    const QString name = request.username().value_or(normalizedEmail.section(u'@', 0, 0));
    // nlohmann's object keeps its members sorted by name, and dump() writes it compactly.
    const nlohmann::json claims {
        { "sub", JsonFields::toStd(subject) },
        { "email", JsonFields::toStd(normalizedEmail) },
        { "username", JsonFields::toStd(name) },
        { "email_verified", true },
    };
    // Base64url without "=" padding. The idToken is "dev.developmentMock." followed by this text,
    // with no signature part.
    const QByteArray claimsText
        = JsonFields::dump(claims).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return nlohmann::json {
        { "provider", "developmentMock" },
        { "idToken", JsonFields::toStd(QStringLiteral("dev.developmentMock.") + QString::fromLatin1(claimsText)) },
        { "email", JsonFields::toStd(normalizedEmail) },
        { "username", JsonFields::toStd(name) },
    };
}

// The path is appended to the base URL's text with no slash handling.
HttpRequest AuthService::makeRequest(QByteArray method, const QString &path) const
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = QUrl(m_baseURL.toString() + path);
    return request;
}

// The route for development requests without a developmentAction: it posts the mock identity to
// "/auth/external".
std::expected<HttpRequest, AuthError>
AuthService::makeDevelopmentExternalSignInURLRequest(const ExternalAuthSignInRequest &signIn) const
{
    auto identity = developmentIdentity(signIn);
    if (!identity) {
        return std::unexpected(identity.error());
    }
    HttpRequest request = makeRequest(QByteArrayLiteral("POST"), QStringLiteral("/auth/external"));
    request.headers = { kJsonContent };
    request.body = JsonFields::dump(*identity);
    return request;
}

std::expected<HttpRequest, AuthError>
AuthService::makeDevelopmentSignInURLRequest(const ExternalAuthSignInRequest &signIn) const
{
    // Email, password and action are always required, and signup also needs a username. Login
    // sends no username even when one is given.
    const auto unsupported = std::unexpected(AuthError::of(AuthError::Kind::unsupportedDevelopmentAuthRequest));
    if (!signIn.email() || !signIn.password() || !signIn.developmentAction()) {
        return unsupported;
    }
    nlohmann::json body { { "email", JsonFields::toStd(*signIn.email()) },
                          { "password", JsonFields::toStd(*signIn.password()) } };
    QString path = QStringLiteral("/auth/login");
    if (*signIn.developmentAction() == DevelopmentAuthAction::signup) {
        if (!signIn.username()) {
            return unsupported;
        }
        body["username"] = JsonFields::toStd(*signIn.username());
        path = QStringLiteral("/auth/signup");
    }
    HttpRequest request = makeRequest(QByteArrayLiteral("POST"), path);
    request.headers = { kJsonContent };
    request.body = JsonFields::dump(body);
    return request;
}

// Only the provider chooses the route; every other provider goes through the hosted manager.
QCoro::Task<std::expected<AuthSession, ProviderSessionFailure>> AuthService::signIn(ExternalAuthSignInRequest request)
{
    if (request.provider() == ExternalAuthProvider::developmentMock) {
        co_return co_await signInForDevelopment(std::move(request));
    }
    co_return co_await signInWithExternalProvider(std::move(request));
}

QCoro::Task<std::expected<AuthSession, ProviderSessionFailure>>
AuthService::signInForDevelopment(ExternalAuthSignInRequest signIn)
{
    // A developmentAction selects the email and password endpoints; without one, the mock-identity
    // route is used.
    auto request = signIn.developmentAction() ? makeDevelopmentSignInURLRequest(signIn)
                                              : makeDevelopmentExternalSignInURLRequest(signIn);
    if (!request) {
        co_return std::unexpected(request.error());
    }
    auto response = co_await m_runner.executeRequest<AuthResponse>(*request);
    if (!response) {
        co_return std::unexpected(response.error());
    }
    // A failed keychain save fails the sign-in even though the backend accepted it. In-memory
    // state changes only after the save succeeds.
    const PersistedAuthSession persisted { ExternalAuthProvider::developmentMock, response->token };
    if (auto saved = co_await savePersistedSessionToKeychain(persisted); !saved) {
        co_return std::unexpected(saved.error());
    }
    m_cachedLegacySession = persisted;
    // The bump makes a loadStoredSession still waiting on the keychain discard its older read.
    ++m_localSessionChanges;
    m_currentUser = response->user;
    log(QStringLiteral("[AuthService] Signed in with the development account"));
    co_return AuthSession { ExternalAuthProvider::developmentMock, response->token, response->user };
}

QCoro::Task<std::expected<AuthSession, ProviderSessionFailure>>
AuthService::signInWithExternalProvider(ExternalAuthSignInRequest request)
{
    // A manager failure is returned as it came, not mapped to an AuthError.
    auto providerSession = co_await m_providerSessionManager->signIn(std::move(request));
    if (!providerSession) {
        co_return std::unexpected(providerSession.error());
    }
    // If "/auth/me" fails, the new hosted session is cleared locally, so a half-finished sign-in
    // leaves no hosted session behind.
    auto user = co_await bootstrapAuthenticatedUser();
    if (!user) {
        m_providerSessionManager->clearLocalSession();
        co_return std::unexpected(user.error());
    }
    (void)co_await deletePersistedSessionFromKeychain();
    // The result of deleting the legacy record is ignored, and the cache is dropped in any case.
    m_cachedLegacySession.reset();
    ++m_localSessionChanges;
    log(QStringLiteral("[AuthService] Signed in with ")
        + ExternalAuthProviders::displayName(providerSession->provider));
    co_return AuthSession { providerSession->provider, providerSession->accessToken, *user };
}

QCoro::Task<std::expected<User, AuthError>> AuthService::bootstrapAuthenticatedUser()
{
    // With a hosted session, the token comes from restoreSession on the manager; otherwise it
    // comes from the legacy record.
    auto token = co_await validBearerToken();
    if (!token) {
        co_return std::unexpected(token.error());
    }
    HttpRequest request = makeRequest(QByteArrayLiteral("GET"), QStringLiteral("/auth/me"));
    request.headers = { { QByteArrayLiteral("Authorization"), bearer(*token) } };
    auto response = co_await m_runner.executeRequest<AuthenticatedUserResponse>(std::move(request));
    if (!response) {
        co_return std::unexpected(response.error());
    }
    m_currentUser = response->user;
    // The backend's provider updates only the cached legacy record, and a raw value the enum does
    // not know is ignored.
    if (response->authProvider && m_cachedLegacySession) {
        if (auto provider = ExternalAuthProviders::fromRawValue(*response->authProvider)) {
            m_cachedLegacySession->provider = *provider;
        }
    }
    co_return response->user;
}

// Having no session is a success holding nullopt, kept apart from failures; validBearerToken turns
// it into notAuthenticated.
QCoro::Task<std::expected<std::optional<QString>, AuthError>> AuthService::currentBearerToken()
{
    co_await loadStoredSession();
    if (m_providerSessionManager->hasSession()) {
        auto session = co_await m_providerSessionManager->restoreSession();
        if (session) {
            co_return std::optional<QString>(session->accessToken);
        }
        const AuthError error = AuthRequestRunner::normalizeProviderSessionRestoreError(session.error());
        // Only errors that require reauthentication clear the session; transient ones keep it for
        // a later call.
        if (error.requiresReauthentication()) {
            clearLocalSession();
        }
        co_return std::unexpected(error);
    }
    // legacyToken never fails: keychain errors and missing items become nullopt here.
    co_return co_await legacyToken();
}

QCoro::Task<std::expected<QString, AuthError>> AuthService::validBearerToken()
{
    auto token = co_await currentBearerToken();
    if (!token) {
        co_return std::unexpected(token.error());
    }
    if (!*token) {
        co_return std::unexpected(AuthError::of(AuthError::Kind::notAuthenticated));
    }
    co_return **token;
}

QCoro::Task<std::optional<User>> AuthService::restoreSession()
{
    co_await loadStoredSession();
    // When nothing is stored after the load, this returns without any network call.
    if (!m_providerSessionManager->hasSession() && !authToken()) {
        co_return std::nullopt;
    }
    std::optional<AuthError> failure;
    if (auto token = co_await currentBearerToken(); !token) {
        failure = token.error();
    } else {
        auto user = co_await bootstrapAuthenticatedUser();
        if (user) {
            co_return *user;
        }
        failure = user.error();
    }
    // Transient failures keep the stored session for a later attempt.
    if (failure->requiresReauthentication()) {
        clearLocalSession();
    }
    // failure is always set by one of the two branches above before this point.
    log(QStringLiteral("[AuthService] Session restore ended without a user: ") + failure->errorDescription());
    co_return std::nullopt;
}

// The backend logout is sent once, without retries, and its result is ignored. currentBearerToken
// may already clear the session if the token needs reauthentication. clearLocalSession runs
// whatever the earlier steps returned.
QCoro::Task<> AuthService::logout()
{
    auto token = co_await currentBearerToken();
    if (token && *token) {
        HttpRequest request = makeRequest(QByteArrayLiteral("POST"), QStringLiteral("/auth/logout"));
        request.headers = { { QByteArrayLiteral("Authorization"), bearer(**token) }, kJsonContent };
        (void)co_await m_transport.send(std::move(request));
    }
    if (m_providerSessionManager->hasSession()) {
        (void)co_await m_providerSessionManager->signOut();
    }
    clearLocalSession();
}

// All steps are synchronous apart from the keychain removal. Afterwards the cached record and the
// current user are gone, so isAuthenticated() returns false.
void AuthService::clearLocalSession()
{
    // Not awaited: the keychain runs its operations in order, so a later sign-in's store lands after it.
    (void)deletePersistedSessionFromKeychain();
    m_cachedLegacySession.reset();
    ++m_localSessionChanges;
    m_providerSessionManager->clearLocalSession();
    m_currentUser.reset();
    log(QStringLiteral("[AuthService] Cleared the local session"));
}

// The cache is checked first. On a miss, the keychain is read and a successful read is cached. A
// missing item, bad data or a keychain error all give nullopt. Unlike loadStoredSession, this path
// does not compare m_localSessionChanges.
QCoro::Task<std::optional<QString>> AuthService::legacyToken()
{
    if (m_cachedLegacySession) {
        co_return std::optional<QString>(m_cachedLegacySession->token);
    }
    auto legacy = co_await getPersistedSessionFromKeychain();
    if (!legacy) {
        co_return std::nullopt;
    }
    m_cachedLegacySession = *legacy;
    co_return std::optional<QString>(legacy->token);
}

// Hosted token first, then the cached legacy record. The keychain is never read, so before
// loadStoredSession only in-memory state counts.
std::optional<QString> AuthService::authToken() const
{
    if (auto token = m_providerSessionManager->currentAccessToken()) {
        return token;
    }
    return m_cachedLegacySession ? std::optional(m_cachedLegacySession->token) : std::nullopt;
}

// A token alone is not enough: the user must also be known, set by "/auth/me" or a development
// sign-in.
bool AuthService::isAuthenticated() const
{
    return authToken().has_value() && m_currentUser.has_value();
}

std::optional<ExternalAuthProvider> AuthService::currentProvider() const
{
    if (auto provider = m_providerSessionManager->currentProvider()) {
        return provider;
    }
    return m_cachedLegacySession ? std::optional(m_cachedLegacySession->provider) : std::nullopt;
}

QCoro::Task<std::expected<void, AuthError>>
AuthService::savePersistedSessionToKeychain(const PersistedAuthSession &session) const
{
    // Stored as the compact JSON object with "provider" and "token".
    return m_keychain.store(JsonFields::dump(session.toJsonValue()), kLegacyAccount);
}

QCoro::Task<std::expected<PersistedAuthSession, AuthError>> AuthService::getPersistedSessionFromKeychain() const
{
    auto data = co_await m_keychain.retrieve(kLegacyAccount);
    if (!data) {
        co_return std::unexpected(data.error());
    }
    // The retrieve call succeeded but found no item; this is reported as a keychainError carrying
    // the item-not-found status.
    if (!data->data) {
        co_return std::unexpected(
            AuthError::keychainError(QStringLiteral("Token not found: %1").arg(KeychainStatus::itemNotFound)));
    }
    // The JSON record is tried first; only data that fails to decode falls back to the bare-token
    // form.
    if (auto record = JsonFields::decode<PersistedAuthSession>(*data->data, QDateTime())) {
        co_return PersistedAuthSession(*record);
    }
    // Installations from before the JSON record kept the bare token.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(*data->data);
    // Bytes that are not valid UTF-8, or that decode to empty text, are rejected. Anything else
    // becomes the token as it stands, so bytes "abc123" give a session with token "abc123".
    if (utf8.hasError() || text.isEmpty()) {
        co_return std::unexpected(AuthError::keychainError(QStringLiteral("Invalid token data")));
    }
    // A bare token carries no provider, so it is taken as developmentMock.
    co_return PersistedAuthSession { ExternalAuthProvider::developmentMock, text };
}

QCoro::Task<std::expected<void, AuthError>> AuthService::deletePersistedSessionFromKeychain() const
{
    return m_keychain.remove(kLegacyAccount);
}

// The logger is optional: with a null logger, lines are dropped.
void AuthService::log(const QString &line) const
{
    if (m_logger) {
        m_logger->log(line);
    }
}

} // namespace kavel
