/*
 * Gives the serviceless manager's coroutines fixed answers. Sign-in reports missing configuration
 * for the requested provider, restore reports not authenticated, and sign-out succeeds.
 */
#include "core/account/NoopExternalProviderSessionManager.h"

namespace kavel {

QCoro::Task<std::expected<ProviderAuthSession, ProviderSessionFailure>>
NoopExternalProviderSessionManager::signIn(ExternalAuthSignInRequest request)
{
    co_return std::unexpected(AuthError::missingExternalAuthConfiguration(request.provider()));
}

QCoro::Task<std::expected<ProviderAuthSession, ProviderSessionFailure>>
NoopExternalProviderSessionManager::restoreSession()
{
    co_return std::unexpected(AuthError::of(AuthError::Kind::notAuthenticated));
}

QCoro::Task<std::expected<void, ProviderSessionFailure>> NoopExternalProviderSessionManager::signOut()
{
    // There is no session to end, so sign-out never fails.
    co_return {};
}

} // namespace kavel
