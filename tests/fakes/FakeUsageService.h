#pragma once

#include "core/backend/AccountUsageServicing.h"
#include "core/ports/Scheduler.h"

#include <QList>

namespace kavel::testing {

// Answers each fetch after a second on the fake clock with the next queued result.
class FakeUsageService : public AccountUsageServicing
{
public:
    explicit FakeUsageService(Scheduler &scheduler)
        : m_scheduler(scheduler)
    { }

    QCoro::Task<BackendResult<AccountUsageResponse>> fetchUsage(std::stop_token) override
    {
        ++fetches;
        BackendResult<AccountUsageResponse> answer = answers.takeFirst();
        co_await m_scheduler.sleep(std::chrono::seconds(1));
        co_return answer;
    }

    QList<BackendResult<AccountUsageResponse>> answers;
    int fetches = 0;

private:
    Scheduler &m_scheduler;
};

} // namespace kavel::testing
