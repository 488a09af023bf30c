/*
 * Wall-clock and monotonic time plus one-shot and repeating callbacks on Qt timers, both kinds
 * built by one private start.
 */
#pragma once

#include "core/ports/Scheduler.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

class QTimer;

namespace kavel {

// Scheduler over Qt timers on the calling thread's event loop.
class QtScheduler : public QObject, public Scheduler
{
    Q_OBJECT

public:
    explicit QtScheduler(QObject *parent = nullptr);

    QDateTime now() const override;
    std::chrono::milliseconds monotonicNow() const override;
    TimerId after(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn) override;
    TimerId repeating(std::chrono::milliseconds interval, QObject *context, std::function<void()> fn) override;
    void cancel(TimerId id) override;

private:
    TimerId start(std::chrono::milliseconds interval, bool singleShot, QObject *context, std::function<void()> fn);

    // Started at construction; monotonicNow is the time elapsed since then.
    QElapsedTimer m_clock;
    // Live timers by id; a single-shot timer leaves on firing, any timer on cancel.
    QHash<TimerId, QTimer *> m_timers;
    TimerId m_nextId = 1;
};

} // namespace kavel
