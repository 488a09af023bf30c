#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <stop_token>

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
    // Suspends for the delay or until cancellation is requested; false when cancelled.
    QCoro::Task<bool> sleep(std::chrono::milliseconds delay, std::stop_token cancellation);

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
        void await_resume() const noexcept { }
    };

    struct CancellableSleepAwaiter
    {
        struct Wake
        {
            CancellableSleepAwaiter *awaiter;
            void operator()() const noexcept
            {
                awaiter->scheduler->cancel(awaiter->timer);
                awaiter->cancelled = true;
                awaiter->handle.resume();
            }
        };

        CancellableSleepAwaiter(Scheduler *s, std::chrono::milliseconds d, std::stop_token t)
            : scheduler(s)
            , delay(d)
            , token(std::move(t))
        { }

        Scheduler *scheduler;
        std::chrono::milliseconds delay;
        std::stop_token token;
        TimerId timer = 0;
        bool cancelled = false;
        std::coroutine_handle<> handle;
        std::shared_ptr<std::stop_callback<Wake>> onStop;

        bool await_ready() const noexcept { return token.stop_requested(); }
        void await_suspend(std::coroutine_handle<> h)
        {
            handle = h;
            timer = scheduler->after(delay, nullptr, [this] {
                onStop.reset();
                handle.resume();
            });
            onStop = std::make_shared<std::stop_callback<Wake>>(token, Wake { this });
        }
        bool await_resume() const noexcept { return !cancelled && !token.stop_requested(); }
    };
};

inline QCoro::Task<> Scheduler::sleep(std::chrono::milliseconds delay)
{
    co_await SleepAwaiter { this, delay };
}

inline QCoro::Task<bool> Scheduler::sleep(std::chrono::milliseconds delay, std::stop_token cancellation)
{
    CancellableSleepAwaiter awaiter(this, delay, std::move(cancellation));
    co_return co_await awaiter;
}

} // namespace kavel
