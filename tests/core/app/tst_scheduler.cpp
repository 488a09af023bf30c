/*
 * Tests both Scheduler implementations. It checks one-shot timers, repeating timers, cancellation,
 * timers tied to a context object that is destroyed before they fire, and coroutine sleep. On
 * FakeScheduler, time moves only through advance(), so the firing order can be asserted exactly.
 * On QtScheduler, the same calls are checked against the real event loop with QTRY_COMPARE and
 * qWait.
 */
#include "FakeScheduler.h"

#include "core/app/QtScheduler.h"

#include <QTest>

using namespace kavel;
using namespace std::chrono_literals;

namespace {

// Suspends on the scheduler's sleep and logs once it resumes, so the log shows when the sleep
// ended relative to the timers.
QCoro::Task<> sleepThenRecord(Scheduler &scheduler, std::chrono::milliseconds delay, QStringList &log, QString what)
{
    co_await scheduler.sleep(delay);
    log.append(what);
}

} // namespace

class TestScheduler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fakeClockFiresInTimeOrder()
    {
        kavel::testing::FakeScheduler clock;
        QStringList log;
        auto context = std::make_unique<QObject>();
        clock.after(300ms, nullptr, [&] { log.append(QStringLiteral("300")); });
        clock.after(100ms, nullptr, [&] { log.append(QStringLiteral("100")); });
        const TimerId cancelled = clock.after(200ms, nullptr, [&] { log.append(QStringLiteral("cancelled")); });
        clock.after(250ms, context.get(), [&] { log.append(QStringLiteral("dead context")); });
        // Ticks land at 120 and 240 ms within the first advance. The next one, at 360, is never
        // reached because the timer is cancelled first.
        const TimerId tick = clock.repeating(
            120ms, nullptr, [&] { log.append(QStringLiteral("tick %1").arg(clock.monotonicNow().count())); });
        auto task = sleepThenRecord(clock, 150ms, log, QStringLiteral("slept"));
        clock.cancel(cancelled);
        context.reset();

        // Up to 299 ms the log shows: 100, tick 120, slept at 150, and tick 240. The cancelled 200
        // ms timer and the 250 ms timer, whose context is gone, never appear. The 300 ms timer
        // waits for the next millisecond.
        clock.advance(299ms);
        QCOMPARE(log,
                 (QStringList { QStringLiteral("100"), QStringLiteral("tick 120"), QStringLiteral("slept"),
                                QStringLiteral("tick 240") }));
        QCOMPARE(clock.monotonicNow(), 299ms);
        clock.cancel(tick);
        clock.advance(1ms);
        QCOMPARE(log.constLast(), QStringLiteral("300"));
        QCOMPARE(clock.pendingCount(), 0);
        // The wall clock starts at a fixed instant and moves forward by the same 300 ms as the
        // monotonic clock.
        QCOMPARE(clock.now(), QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC).addMSecs(300));
    }

    void qtSchedulerRunsAndCancels()
    {
        QtScheduler scheduler;
        QStringList log;
        auto context = std::make_unique<QObject>();
        scheduler.after(1ms, nullptr, [&] { log.append(QStringLiteral("once")); });
        const TimerId cancelled = scheduler.after(1ms, nullptr, [&] { log.append(QStringLiteral("cancelled")); });
        scheduler.after(1ms, context.get(), [&] { log.append(QStringLiteral("dead context")); });
        int ticks = 0;
        TimerId repeating = 0;
        // The timer id is captured by reference and assigned after repeating() returns, so the
        // third tick can cancel its own timer.
        repeating = scheduler.repeating(1ms, nullptr, [&] {
            if (++ticks == 3) {
                scheduler.cancel(repeating);
            }
        });
        auto task = sleepThenRecord(scheduler, 2ms, log, QStringLiteral("slept"));
        scheduler.cancel(cancelled);
        context.reset();

        // "once" fires at 1 ms, before the 2 ms sleep ends. Neither the cancelled timer nor the
        // one whose context was destroyed adds an entry.
        QTRY_COMPARE(log, (QStringList { QStringLiteral("once"), QStringLiteral("slept") }));
        QTRY_COMPARE(ticks, 3);
        QTest::qWait(20); // a cancelled repeating timer stays quiet
        QCOMPARE(ticks, 3);
        const auto before = scheduler.monotonicNow();
        QTest::qWait(5);
        QVERIFY(scheduler.monotonicNow() >= before);
    }
};

QTEST_GUILESS_MAIN(TestScheduler)
#include "tst_scheduler.moc"
