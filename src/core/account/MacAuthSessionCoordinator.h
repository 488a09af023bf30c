/*
 * Declares the concrete session coordinator, which holds references to the state manager, the auth
 * service and the presenter and forwards the interface's calls to them.
 */
#pragma once

#include "core/account/MacAuthSessionCoordinating.h"

namespace kavel {

class AccountSessionPresenting;
class AuthService;
class AuthStateManager;

// The session coordinator over the account state and the account window.
class MacAuthSessionCoordinator : public MacAuthSessionCoordinating
{
public:
    // Stores the references only; nothing is called during construction.
    MacAuthSessionCoordinator(AuthStateManager &stateManager, AuthService &authService,
                              AccountSessionPresenting &accountSessionPresenter);

    std::optional<User> currentUser() const override;
    bool isAuthenticated() const override;
    bool isRestoringSession() const override;
    std::optional<QString> authToken() override;
    QCoro::Task<> restoreSession() override;
    QCoro::Task<> logout() override;
    void showAuthenticationWindowIfNeeded() override;
    QCoro::Task<> signOutAndShowAuthentication() override;
    QCoro::Task<bool> recoverFromAuthenticationFailure(AuthenticationFailure failure) override;

private:
    // The coordinator does not own these references, so all three objects must outlive it, and
    // reference members make the coordinator impossible to copy-assign.
    AuthStateManager &m_stateManager;
    AuthService &m_authService;
    AccountSessionPresenting &m_accountSessionPresenter;
};

} // namespace kavel
