#pragma once

#include "core/ports/Scheduler.h"

namespace kavel {

// A clock stopped at one moment, so dates in screenshots never change; its timers never fire.
class FixedClock : public Scheduler
{
public:
    explicit FixedClock(QDateTime now)
        : m_now(std::move(now))
    { }

    QDateTime now() const override { return m_now; }
    std::chrono::milliseconds monotonicNow() const override { return {}; }
    TimerId after(std::chrono::milliseconds, QObject *, std::function<void()>) override { return 0; }
    TimerId repeating(std::chrono::milliseconds, QObject *, std::function<void()>) override { return 0; }
    void cancel(TimerId) override { }

private:
    QDateTime m_now;
};

} // namespace kavel
