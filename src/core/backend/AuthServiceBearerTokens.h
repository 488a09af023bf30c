#pragma once

#include "core/backend/BearerTokenProviding.h"

namespace kavel {

class AuthService;

// The auth service's bearer token, as the backend client asks for it.
class AuthServiceBearerTokens : public BearerTokenProviding
{
public:
    explicit AuthServiceBearerTokens(AuthService &authService);

    QCoro::Task<std::expected<std::optional<QString>, BearerTokenFailure>> validAccessToken() override;

private:
    AuthService &m_authService;
};

} // namespace kavel
