/*
 * Runs each scheduled callback from its own QTimer, owned by the scheduler and kept by id for
 * cancel. A timeout whose context object has been destroyed cancels the timer instead of calling
 * back.
 */
#include "core/app/QtScheduler.h"

#include <QPointer>
#include <QTimer>

namespace kavel {

QtScheduler::QtScheduler(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
}

QDateTime QtScheduler::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::chrono::milliseconds QtScheduler::monotonicNow() const
{
    return std::chrono::milliseconds(m_clock.elapsed());
}

TimerId QtScheduler::after(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn)
{
    return start(delay, true, context, std::move(fn));
}

TimerId QtScheduler::repeating(std::chrono::milliseconds interval, QObject *context, std::function<void()> fn)
{
    return start(interval, false, context, std::move(fn));
}

void QtScheduler::cancel(TimerId id)
{
    // take removes the entry, so cancelling an unknown or already cancelled id does nothing.
    if (QTimer *timer = m_timers.take(id)) {
        timer->stop();
        // Deleted later, not at once, since cancel may run inside this timer's own timeout
        // handler.
        timer->deleteLater();
    }
}

TimerId QtScheduler::start(std::chrono::milliseconds interval, bool singleShot, QObject *context,
                           std::function<void()> fn)
{
    const TimerId id = m_nextId++;
    auto *timer = new QTimer(this);
    timer->setSingleShot(singleShot);
    timer->setInterval(interval);
    timer->setTimerType(Qt::PreciseTimer);
    // A null context means no guard; only a context that existed and was destroyed cancels the
    // timer.
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    connect(timer, &QTimer::timeout, this, [this, id, singleShot, hasContext, guard, fn = std::move(fn)] {
        if (hasContext && !guard) {
            cancel(id);
            return;
        }
        if (singleShot) {
            cancel(id);
        }
        fn();
    });
    m_timers.insert(id, timer);
    timer->start();
    return id;
}

} // namespace kavel
