#pragma once

#include "core/ports/Scheduler.h"

#include <QMap>
#include <QPointer>
#include <QTimeZone>

namespace kavel::testing {

// A clock that moves only when the test advances it; due timers fire in time order.
class FakeScheduler : public Scheduler
{
public:
    explicit FakeScheduler(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));

    QDateTime now() const override;
    std::chrono::milliseconds monotonicNow() const override { return m_elapsed; }
    TimerId after(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn) override;
    TimerId repeating(std::chrono::milliseconds interval, QObject *context, std::function<void()> fn) override;
    void cancel(TimerId id) override;

    // Moves the clock forward, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds by);
    // Fires timers already due (a zero delay) without moving the clock.
    void runDue() { advance(std::chrono::milliseconds(0)); }
    int pendingCount() const { return m_timers.size(); }

private:
    struct Timer
    {
        std::chrono::milliseconds due;
        std::chrono::milliseconds interval; // zero for a single shot
        bool hasContext;
        QPointer<QObject> context;
        std::function<void()> fn;
    };

    TimerId add(std::chrono::milliseconds delay, std::chrono::milliseconds interval, QObject *context,
                std::function<void()> fn);

    QDateTime m_start;
    std::chrono::milliseconds m_elapsed { 0 };
    QMap<TimerId, Timer> m_timers;
    TimerId m_nextId = 1;
};

} // namespace kavel::testing
