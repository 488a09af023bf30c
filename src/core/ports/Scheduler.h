#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <functional>

namespace kavel {

using TimerId = quint64;

// Time and timers. Every callback runs on the main thread and only while its context object lives.
class Scheduler
{
public:
    virtual ~Scheduler() = default;

    // Wall-clock time.
    virtual QDateTime now() const = 0;
    // Time since an arbitrary fixed point; never goes backwards.
    virtual std::chrono::milliseconds monotonicNow() const = 0;
    // Runs fn once after the delay.
    virtual TimerId after(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn) = 0;
    // Runs fn every interval until cancelled.
    virtual TimerId repeating(std::chrono::milliseconds interval, QObject *context, std::function<void()> fn) = 0;
    // Stops a timer; unknown or finished timers are ignored.
    virtual void cancel(TimerId id) = 0;

    // Suspends the calling coroutine for the delay.
    QCoro::Task<> sleep(std::chrono::milliseconds delay);

private:
    struct SleepAwaiter
    {
        Scheduler *scheduler;
        std::chrono::milliseconds delay;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            scheduler->after(delay, nullptr, [handle] { handle.resume(); });
        }
        void await_resume() const noexcept {}
    };
};

inline QCoro::Task<> Scheduler::sleep(std::chrono::milliseconds delay)
{
    co_await SleepAwaiter{this, delay};
}

} // namespace kavel
