#pragma once

#include "core/usage/AuthStateManaging.h"

#include <QList>

namespace kavel::testing {

// An account state whose sign-in a test sets, recording the failures it is asked to recover from.
class FakeAuthState : public AuthStateManaging
{
public:
    bool isAuthenticated() const override { return authenticated; }
    QCoro::Task<bool> recoverFromAuthenticationFailure(AccountUsageServiceError error) override
    {
        recovered.append(error);
        co_return signsOut;
    }

    bool authenticated = true;
    bool signsOut = false;
    QList<AccountUsageServiceError> recovered;
};

} // namespace kavel::testing
