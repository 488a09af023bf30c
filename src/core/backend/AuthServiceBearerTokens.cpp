/*
 * Adapts the auth service's token call to the backend client's token interface, marking a failure
 * as not-authenticated only for that error kind.
 */
#include "core/backend/AuthServiceBearerTokens.h"

#include "core/account/AuthService.h"

namespace kavel {

AuthServiceBearerTokens::AuthServiceBearerTokens(AuthService &authService)
    : m_authService(authService)
{ }

QCoro::Task<std::expected<std::optional<QString>, BearerTokenFailure>> AuthServiceBearerTokens::validAccessToken()
{
    const std::expected<QString, AuthError> token = co_await m_authService.validBearerToken();
    if (!token) {
        co_return std::unexpected(BearerTokenFailure { token.error().kind() == AuthError::Kind::notAuthenticated,
                                                       token.error().errorDescription() });
    }
    // A success always carries a token here; this adapter never returns an empty optional.
    co_return std::optional<QString>(*token);
}

} // namespace kavel
