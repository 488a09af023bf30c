/*
 * Adapts the account state manager to the usage display's interface. It forwards the sign-in
 * check, and wraps a usage service error as an authentication failure labelled with its type and
 * case name.
 */
#include "core/usage/AuthStateManagerAccess.h"

#include "core/account/AuthStateManager.h"

namespace kavel {

AuthStateManagerAccess::AuthStateManagerAccess(AuthStateManager &manager)
    : m_manager(manager)
{ }

bool AuthStateManagerAccess::isAuthenticated() const
{
    return m_manager.isAuthenticated();
}

QCoro::Task<bool> AuthStateManagerAccess::recoverFromAuthenticationFailure(AccountUsageServiceError error)
{
    co_return co_await m_manager.recoverFromAuthenticationFailure(
        AuthenticationFailure::fromError(QStringLiteral("AccountUsageServiceError"), error.caseName()));
}

} // namespace kavel
