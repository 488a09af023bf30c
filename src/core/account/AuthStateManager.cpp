/*
 * Mirrors an AuthService's account state into observable properties. Each sign-in, session restore
 * and sign-out awaits the service, then copies the user, provider and authenticated flag into
 * fields through one change-checked setter that emits the matching signal. Loading and restoring
 * flags bracket the awaited calls so views can show progress. The last error is cleared before
 * each sign-in or sign-out and set when a sign-in fails. Construction removes a leftover key from
 * the shared preference store, which logout repeats, and then takes the service's current state.
 */
#include "core/account/AuthStateManager.h"

#include "core/account/AuthService.h"
#include "core/account/DevelopmentAuthProfile.h"
#include "core/ports/HostInfo.h"
#include "core/ports/PreferenceStore.h"

namespace kavel {

namespace {

// Writes the field and emits its change signal only when the value differs, so repeated setter
// calls with the same state stay silent; every setter below goes through here.
template<typename Value>
void publish(AuthStateManager *manager, Value &field, Value value, void (AuthStateManager::*changed)())
{
    if (field == value) {
        return;
    }
    field = std::move(value);
    Q_EMIT(manager->*changed)();
}

} // namespace

AuthStateManager::AuthStateManager(AuthService &authService, PreferenceStore *sharedGroupDefaults, const HostInfo &host,
                                   QObject *parent)
    : QObject(parent)
    , m_authService(authService)
    , m_sharedGroupDefaults(sharedGroupDefaults)
    , m_host(host)
{
    // Runs before the first sync; a null preference store simply means nothing is removed.
    retireLegacySkipAuthState();
    syncStateFromService();
}

void AuthStateManager::syncStateFromService()
{
    setCurrentUser(m_authService.currentUser());
    setAuthenticated(m_authService.isAuthenticated());
    setAuthProvider(m_authService.currentProvider());
}

void AuthStateManager::retireLegacySkipAuthState()
{
    // Upkeep of a key nobody reads: a damaged suite keeps its bytes until the user changes a value there.
    if (m_sharedGroupDefaults && !m_sharedGroupDefaults->isDamaged()) {
        m_sharedGroupDefaults->remove(QString(legacySkipAuthKey));
    }
}

QCoro::Task<> AuthStateManager::restoreSession()
{
    // A second call while a restore is in flight returns at once instead of loading the stored
    // session twice; both exit paths below clear the flag again.
    if (m_isRestoringSession) {
        co_return;
    }
    setRestoringSession(true);
    co_await m_authService.loadStoredSession();
    // With no stored token there is nothing to restore remotely, so the state is taken from the
    // service as it was loaded.
    if (!m_authService.authToken()) {
        syncStateFromService();
        setRestoringSession(false);
        co_return;
    }
    // With a token, the remote restore decides the user; an empty result leaves the manager signed
    // out.
    const std::optional<User> user = co_await m_authService.restoreSession();
    setCurrentUser(user);
    setAuthProvider(m_authService.currentProvider());
    setAuthenticated(user.has_value());
    setRestoringSession(false);
    // A failed restore is reported only as being signed out: no error is published, and any
    // earlier error is cleared too.
    if (!user) {
        setLastError(std::nullopt);
    }
}

QCoro::Task<std::expected<AuthSession, AuthError>> AuthStateManager::signIn(ExternalAuthSignInRequest request)
{
    setLoading(true);
    // Clearing first means a view never shows the previous attempt's error while this one runs.
    setLastError(std::nullopt);
    auto session = co_await m_authService.signIn(std::move(request));
    // Loading drops only after user, provider and authenticated are set, so a view reacting to
    // isLoadingChanged already sees the final state.
    if (session) {
        setCurrentUser(session->user);
        setAuthProvider(session->provider);
        setAuthenticated(true);
        setLoading(false);
        co_return *session;
    }
    setLoading(false);
    // The service's failure is either an AuthError, passed through, or a HostedAuthFailure, whose
    // description is wrapped as networkError; the same value is both published and returned.
    const AuthError error = std::holds_alternative<AuthError>(session.error())
        ? std::get<AuthError>(session.error())
        : AuthError::networkError(std::get<HostedAuthFailure>(session.error()).description);
    setLastError(error);
    co_return std::unexpected(error);
}

QCoro::Task<std::expected<AuthSession, AuthError>> AuthStateManager::signInForLocalDevelopment()
{
    // The profile depends only on the host name, so a computer signs in as the same development
    // account every time.
    const DevelopmentAuthProfile profile = DevelopmentAuthProfile::localMachine(m_host.hostName());
    co_return co_await signIn(ExternalAuthSignInRequest::developmentLocal(profile.email, profile.username));
}

QCoro::Task<> AuthStateManager::logout()
{
    setLoading(true);
    setLastError(std::nullopt);
    // The service call returns no result, so local state is cleared once it completes.
    co_await m_authService.logout();
    setCurrentUser(std::nullopt);
    setAuthProvider(std::nullopt);
    setAuthenticated(false);
    // The leftover key is removed again on every sign-out.
    retireLegacySkipAuthState();
    setLoading(false);
}

QCoro::Task<bool> AuthStateManager::recoverFromAuthenticationFailure(AuthenticationFailure failure)
{
    // Failures that leave the session intact change nothing and answer false; the others log out
    // and answer true.
    if (!failure.endsSession()) {
        co_return false;
    }
    co_await logout();
    co_return true;
}

void AuthStateManager::clearError()
{
    setLastError(std::nullopt);
}

void AuthStateManager::setLastError(std::optional<AuthError> error)
{
    publish(this, m_lastError, std::move(error), &AuthStateManager::lastErrorChanged);
}

void AuthStateManager::setCurrentUser(std::optional<User> user)
{
    publish(this, m_currentUser, std::move(user), &AuthStateManager::currentUserChanged);
}

void AuthStateManager::setAuthenticated(bool value)
{
    publish(this, m_isAuthenticated, value, &AuthStateManager::isAuthenticatedChanged);
}

void AuthStateManager::setRestoringSession(bool value)
{
    publish(this, m_isRestoringSession, value, &AuthStateManager::isRestoringSessionChanged);
}

void AuthStateManager::setLoading(bool value)
{
    publish(this, m_isLoading, value, &AuthStateManager::isLoadingChanged);
}

void AuthStateManager::setAuthProvider(std::optional<ExternalAuthProvider> provider)
{
    publish(this, m_authProvider, provider, &AuthStateManager::authProviderChanged);
}

} // namespace kavel
