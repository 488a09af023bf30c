#pragma once

#include "core/account/AuthError.h"
#include "core/account/AuthModels.h"
#include "core/account/AuthRequestRunner.h"
#include "core/account/ExternalAuthSignInRequest.h"
#include "core/account/ExternalProviderSessionManaging.h"
#include "core/account/SharedAuthKeychain.h"
#include "core/account/WaitingCoroutines.h"

#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

namespace kavel {

class HostInfo;
class Keychain;
class Logger;

// The keychain identifiers of the maker's applications, shared by the hosted session and the legacy item.
namespace AuthKeychainIdentifiers {
inline constexpr QLatin1StringView service { "app.kavel.auth" };
inline constexpr QLatin1StringView accessGroup { "group.app.kavel.shared" };
inline constexpr QLatin1StringView legacySessionAccount { "auth-token" };
} // namespace AuthKeychainIdentifiers

// Owns this computer's account session: signs in (through the hosted service for Apple and Google,
// against the backend's development endpoints otherwise), supplies the bearer token, restores and ends it.
class AuthService
{
public:
    struct Dependencies
    {
        QUrl baseURL;
        HttpTransport &transport;
        Scheduler &scheduler;
        Random &random;
        Keychain &keychain;
        std::unique_ptr<ExternalProviderSessionManaging> providerSessionManager;
        Logger *logger = nullptr;
    };

    explicit AuthService(Dependencies dependencies);

    // The hosted-service manager for the sign-in configuration found on this host.
    static std::unique_ptr<ExternalProviderSessionManaging> makeDefaultProviderSessionManager(const HostInfo &host,
                                                                                              Keychain &keychain,
                                                                                              HttpTransport &transport,
                                                                                              Scheduler &scheduler);
    // The body of "/auth/external" for a development request, or unsupportedDevelopmentAuthRequest.
    static std::expected<nlohmann::json, AuthError> developmentIdentity(const ExternalAuthSignInRequest &request);

    // Reads the sessions kept in the keychain once; later calls wait for that read or return at
    // once. Until it has run, authToken() and isAuthenticated() know no stored session. Every
    // operation below that needs the stored session runs it first.
    QCoro::Task<> loadStoredSession();
    // Fails with an AuthError, or with the hosted client's failure as it came.
    QCoro::Task<std::expected<AuthSession, ProviderSessionFailure>> signIn(ExternalAuthSignInRequest request);
    // Asks the backend who holds the current token.
    QCoro::Task<std::expected<User, AuthError>> bootstrapAuthenticatedUser();
    // The token for a backend call, refreshed when needed; notAuthenticated without a session.
    QCoro::Task<std::expected<QString, AuthError>> validBearerToken();
    // The user of the stored session; nothing when there is none or the backend cannot be reached.
    QCoro::Task<std::optional<User>> restoreSession();
    // Ends the session on the backend and the hosted service as far as possible, and always here.
    QCoro::Task<> logout();
    void clearLocalSession();

    // The best token available without network or keychain.
    std::optional<QString> authToken() const;
    bool isAuthenticated() const;
    std::optional<ExternalAuthProvider> currentProvider() const;
    const std::optional<User> &currentUser() const { return m_currentUser; }

private:
    QCoro::Task<std::expected<std::optional<QString>, AuthError>> currentBearerToken();
    QCoro::Task<std::expected<AuthSession, ProviderSessionFailure>>
    signInWithExternalProvider(ExternalAuthSignInRequest request);
    QCoro::Task<std::expected<AuthSession, ProviderSessionFailure>>
    signInForDevelopment(ExternalAuthSignInRequest request);
    std::expected<HttpRequest, AuthError>
    makeDevelopmentSignInURLRequest(const ExternalAuthSignInRequest &request) const;
    std::expected<HttpRequest, AuthError>
    makeDevelopmentExternalSignInURLRequest(const ExternalAuthSignInRequest &request) const;
    HttpRequest makeRequest(QByteArray method, const QString &path) const;
    QCoro::Task<std::optional<QString>> legacyToken();

    QCoro::Task<std::expected<void, AuthError>>
    savePersistedSessionToKeychain(const PersistedAuthSession &session) const;
    QCoro::Task<std::expected<PersistedAuthSession, AuthError>> getPersistedSessionFromKeychain() const;
    QCoro::Task<std::expected<void, AuthError>> deletePersistedSessionFromKeychain() const;
    void log(const QString &line) const;

    QUrl m_baseURL;
    HttpTransport &m_transport;
    Scheduler &m_scheduler;
    AuthRequestRunner m_runner;
    SharedAuthKeychain m_keychain;
    std::unique_ptr<ExternalProviderSessionManaging> m_providerSessionManager;
    Logger *m_logger;
    std::optional<User> m_currentUser;
    std::optional<PersistedAuthSession> m_cachedLegacySession;
    // Counts sign-ins and sign-outs, so a stored session read meanwhile is known to be stale.
    int m_localSessionChanges = 0;
    enum class StoredSessionLoad { notStarted, loading, done };
    StoredSessionLoad m_storedSessionLoad = StoredSessionLoad::notStarted;
    WaitingCoroutines m_storedSessionWaiters;
};

} // namespace kavel
