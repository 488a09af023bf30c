/*
 * Time is an offset from the start date. Timers live in a map keyed by rising id. advance() fires
 * the earliest timer due by the target again and again, moving the clock to each timer's due time.
 */
#include "FakeScheduler.h"

namespace kavel::testing {

FakeScheduler::FakeScheduler(QDateTime start)
    : m_start(std::move(start))
{ }

QDateTime FakeScheduler::now() const
{
    return m_start.addMSecs(m_elapsed.count());
}

TimerId FakeScheduler::after(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn)
{
    return add(delay, std::chrono::milliseconds(0), context, std::move(fn));
}

TimerId FakeScheduler::repeating(std::chrono::milliseconds interval, QObject *context, std::function<void()> fn)
{
    // A zero interval becomes 1 ms, so a repeating timer cannot fire endlessly at one instant.
    return add(interval, std::max(interval, std::chrono::milliseconds(1)), context, std::move(fn));
}

void FakeScheduler::cancel(TimerId id)
{
    m_timers.remove(id);
}

TimerId FakeScheduler::add(std::chrono::milliseconds delay, std::chrono::milliseconds interval, QObject *context,
                           std::function<void()> fn)
{
    const TimerId id = m_nextId++;
    m_timers.insert(id,
                    Timer { m_elapsed + std::max(delay, std::chrono::milliseconds(0)), interval, context != nullptr,
                            context, std::move(fn) });
    return id;
}

void FakeScheduler::advance(std::chrono::milliseconds by)
{
    const auto target = m_elapsed + by;
    // The search restarts after each firing, so a timer added by a callback that is due within the
    // target still fires in this call.
    for (;;) {
        // The earliest due timer; ties fire in the order they were scheduled.
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->due <= target && (next == m_timers.end() || it->due < next->due)) {
                next = it;
            }
        }
        if (next == m_timers.end()) {
            break;
        }
        const TimerId id = next.key();
        // Copied before the callback runs, since the callback may add or cancel timers.
        Timer timer = *next;
        // Example: advancing 100 ms from 0 with a 30 ms repeating timer fires it at 30, 60 and 90.
        // Its due time then becomes 120, and the clock ends at 100.
        m_elapsed = std::max(m_elapsed, timer.due);
        if (timer.interval.count() > 0) {
            next->due += timer.interval;
        } else {
            m_timers.erase(next);
        }
        // A repeating timer was already rescheduled above, so it is removed here too.
        if (timer.hasContext && !timer.context) {
            m_timers.remove(id);
            continue;
        }
        timer.fn();
    }
    m_elapsed = target;
}

} // namespace kavel::testing
