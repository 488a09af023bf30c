#pragma once

#include "core/account/AuthError.h"
#include "core/account/AuthModels.h"
#include "core/account/AuthenticationFailure.h"
#include "core/account/ExternalAuthSignInRequest.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>

namespace kavel {

class AuthService;
class HostInfo;
class PreferenceStore;

// The one observable account state. Every sign-in, restore and sign-out goes through it; views read
// its properties and redraw on its change signals. Main thread only.
class AuthStateManager : public QObject
{
    Q_OBJECT

public:
    // A leftover of an earlier version in the shared group suite; only ever removed.
    static constexpr QLatin1StringView legacySkipAuthKey { "hasSkippedAuth" };

    AuthStateManager(AuthService &authService, PreferenceStore *sharedGroupDefaults, const HostInfo &host,
                     QObject *parent = nullptr);

    const std::optional<User> &currentUser() const { return m_currentUser; }
    bool isAuthenticated() const { return m_isAuthenticated; }
    bool isRestoringSession() const { return m_isRestoringSession; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<ExternalAuthProvider> &authProvider() const { return m_authProvider; }
    const std::optional<AuthError> &lastError() const { return m_lastError; }

    // Restores the stored session once; a call while one runs returns at once.
    QCoro::Task<> restoreSession();
    // Publishes and returns the failure; one that is not an AuthError arrives as networkError.
    QCoro::Task<std::expected<AuthSession, AuthError>> signIn(ExternalAuthSignInRequest request);
    // Signs in this computer's development account, named after its host name.
    QCoro::Task<std::expected<AuthSession, AuthError>> signInForLocalDevelopment();
    QCoro::Task<> logout();
    // Signs out when the failure means the session is gone; answers whether it did.
    QCoro::Task<bool> recoverFromAuthenticationFailure(AuthenticationFailure failure);
    void clearError();
    // Publishes an error found outside a sign-in (for example by a sign-in view).
    void setLastError(std::optional<AuthError> error);

Q_SIGNALS:
    void currentUserChanged();
    void isAuthenticatedChanged();
    void isRestoringSessionChanged();
    void isLoadingChanged();
    void authProviderChanged();
    void lastErrorChanged();

private:
    void syncStateFromService();
    void retireLegacySkipAuthState();
    void setCurrentUser(std::optional<User> user);
    void setAuthenticated(bool value);
    void setRestoringSession(bool value);
    void setLoading(bool value);
    void setAuthProvider(std::optional<ExternalAuthProvider> provider);

    AuthService &m_authService;
    PreferenceStore *m_sharedGroupDefaults;
    const HostInfo &m_host;
    std::optional<User> m_currentUser;
    bool m_isAuthenticated = false;
    bool m_isRestoringSession = false;
    bool m_isLoading = false;
    std::optional<ExternalAuthProvider> m_authProvider;
    std::optional<AuthError> m_lastError;
};

} // namespace kavel
