#pragma once

#include "core/usage/AuthStateManaging.h"

namespace kavel {

class AuthStateManager;

// The account state manager as the usage display needs it.
class AuthStateManagerAccess : public AuthStateManaging
{
public:
    explicit AuthStateManagerAccess(AuthStateManager &manager);

    bool isAuthenticated() const override;
    QCoro::Task<bool> recoverFromAuthenticationFailure(AccountUsageServiceError error) override;

private:
    AuthStateManager &m_manager;
};

} // namespace kavel
