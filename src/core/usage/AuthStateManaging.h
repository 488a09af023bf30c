#pragma once

#include "core/backend/AccountUsageServiceError.h"

#include <QCoro/QCoroTask>

namespace kavel {

// The account state as the usage display needs it.
class AuthStateManaging
{
public:
    virtual ~AuthStateManaging() = default;

    virtual bool isAuthenticated() const = 0;
    // Signs out when the failure shows the session is gone; true when it did.
    virtual QCoro::Task<bool> recoverFromAuthenticationFailure(AccountUsageServiceError error) = 0;
};

} // namespace kavel
