/*
 * Keeps the latest usage, a loading flag and an error message, and announces each change through
 * one signal. A refresh checks sign-in and fetches usage. On failure it lets the auth state
 * manager decide whether the session ended, then chooses the message.
 */
#include "core/usage/AccountUsageViewModel.h"

#include "core/backend/AccountUsageServicing.h"
#include "core/usage/AuthStateManaging.h"

#include <QPointer>

namespace kavel {

AccountUsageViewModel::AccountUsageViewModel(AccountUsageServicing &accountUsageService, QObject *parent)
    : QObject(parent)
    , m_accountUsageService(accountUsageService)
{ }

void AccountUsageViewModel::update(std::optional<AccountUsageResponse> response, bool loading,
                                   std::optional<QString> error)
{
    m_usageResponse = std::move(response);
    m_isLoading = loading;
    m_errorMessage = std::move(error);
    Q_EMIT changed();
}

QCoro::Task<> AccountUsageViewModel::refresh(AuthStateManaging &authStateManager)
{
    if (!authStateManager.isAuthenticated()) {
        update(std::nullopt, false, std::nullopt);
        co_return;
    }
    // The previous usage stays visible while the fetch runs.
    update(m_usageResponse, true, std::nullopt);
    // The view model may be destroyed while suspended, so the guard is checked after each await
    // before any member is touched.
    QPointer<AccountUsageViewModel> self(this);
    BackendResult<AccountUsageResponse> result = co_await m_accountUsageService.fetchUsage();
    if (!self) {
        co_return;
    }
    if (result) {
        update(std::move(*result), false, std::nullopt);
        co_return;
    }
    update(std::nullopt, true, m_errorMessage);
    if (result.error().isCancelled()) {
        update(std::nullopt, false, std::nullopt);
        co_return;
    }
    // This is a second suspension, hence the second guard below.
    const bool signedOut = co_await authStateManager.recoverFromAuthenticationFailure(result.error().error());
    if (!self) {
        co_return;
    }
    update(std::nullopt, false,
           signedOut ? QStringLiteral("Your Tornic session expired. Sign in again to refresh shared credits.")
                     : result.error().message());
}

} // namespace kavel
