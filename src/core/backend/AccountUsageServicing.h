#pragma once

#include "core/backend/AccountUsageResponse.h"
#include "core/backend/BackendFailure.h"

#include <QCoro/QCoroTask>

#include <stop_token>

namespace kavel {

// Where the usage display gets the account's budget.
class AccountUsageServicing
{
public:
    virtual ~AccountUsageServicing() = default;

    virtual QCoro::Task<BackendResult<AccountUsageResponse>> fetchUsage(std::stop_token cancellation = {}) = 0;
};

} // namespace kavel
