#pragma once

#include <QList>

#include <coroutine>
#include <utility>

namespace kavel {

// Coroutines parked until the work in flight ends; each resumes then and looks again, so a caller
// loops: while (busy) co_await waiting.wait();
class WaitingCoroutines
{
public:
    struct Wait
    {
        WaitingCoroutines *waiting;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { waiting->m_handles.append(handle); }
        void await_resume() const noexcept { }
    };

    Wait wait() { return Wait { this }; }
    void resumeAll()
    {
        const QList<std::coroutine_handle<>> handles = std::exchange(m_handles, {});
        for (std::coroutine_handle<> handle : handles) {
            handle.resume();
        }
    }

private:
    QList<std::coroutine_handle<>> m_handles;
};

} // namespace kavel
