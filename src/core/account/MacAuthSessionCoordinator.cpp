/*
 * Implements the coordinator interface mostly by forwarding. User state, restore, logout and
 * failure recovery go to the state manager, the token goes to the auth service and the window goes
 * to the presenter. The only decision it makes itself is whether the account window should be
 * shown.
 */
#include "core/account/MacAuthSessionCoordinator.h"

#include "core/account/AccountSessionPresenting.h"
#include "core/account/AuthService.h"
#include "core/account/AuthStateManager.h"

namespace kavel {

MacAuthSessionCoordinator::MacAuthSessionCoordinator(AuthStateManager &stateManager, AuthService &authService,
                                                     AccountSessionPresenting &accountSessionPresenter)
    : m_stateManager(stateManager)
    , m_authService(authService)
    , m_accountSessionPresenter(accountSessionPresenter)
{ }

std::optional<User> MacAuthSessionCoordinator::currentUser() const
{
    return m_stateManager.currentUser();
}

bool MacAuthSessionCoordinator::isAuthenticated() const
{
    return m_stateManager.isAuthenticated();
}

bool MacAuthSessionCoordinator::isRestoringSession() const
{
    return m_stateManager.isRestoringSession();
}

std::optional<QString> MacAuthSessionCoordinator::authToken()
{
    return m_authService.authToken();
}

QCoro::Task<> MacAuthSessionCoordinator::restoreSession()
{
    co_await m_stateManager.restoreSession();
}

QCoro::Task<> MacAuthSessionCoordinator::logout()
{
    co_await m_stateManager.logout();
}

void MacAuthSessionCoordinator::showAuthenticationWindowIfNeeded()
{
    // The state manager is read directly; any signed-in user or running restore keeps the
    // presenter from being called.
    if (m_stateManager.isAuthenticated() || m_stateManager.isRestoringSession()) {
        return;
    }
    m_accountSessionPresenter.show();
}

QCoro::Task<> MacAuthSessionCoordinator::signOutAndShowAuthentication()
{
    co_await logout();
    // Runs only after logout has completed, so the window check sees the state that logout left
    // behind.
    showAuthenticationWindowIfNeeded();
}

QCoro::Task<bool> MacAuthSessionCoordinator::recoverFromAuthenticationFailure(AuthenticationFailure failure)
{
    // The state manager's verdict is passed back unchanged.
    co_return co_await m_stateManager.recoverFromAuthenticationFailure(std::move(failure));
}

} // namespace kavel
