#pragma once

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace kavel::testing {

// Starts a coroutine and keeps its result, so a test can drive a fake clock and look once it is done.
template<typename T> class TaskProbe
{
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

public:
    explicit TaskProbe(QCoro::Task<T> task)
        : m_result(std::make_shared<std::optional<Value>>())
        , m_runner(collect(std::move(task), m_result))
    { }

    bool isReady() const { return m_result->has_value(); }
    const Value &result() const { return **m_result; }

private:
    static QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<std::optional<Value>> result)
    {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            result->emplace();
        } else {
            result->emplace(co_await task);
        }
    }

    std::shared_ptr<std::optional<Value>> m_result;
    QCoro::Task<> m_runner;
};

} // namespace kavel::testing
