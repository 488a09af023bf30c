#pragma once

#include "core/account/AuthError.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <memory>
#include <optional>

namespace kavel {

// Readable failures in QCOMPARE.
inline char *toString(const AuthError &error)
{
    return QTest::toString(
        QStringLiteral("AuthError(%1: %2)").arg(static_cast<int>(error.kind())).arg(error.errorDescription()));
}

namespace testing {

// Starts a task and keeps its result where the test can look once the fakes have let it finish.
template<typename T> std::shared_ptr<std::optional<T>> start(QCoro::Task<T> task)
{
    auto result = std::make_shared<std::optional<T>>();
    [](QCoro::Task<T> running, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<> {
        out->emplace(co_await std::move(running));
    }(std::move(task), result);
    return result;
}

inline std::shared_ptr<bool> start(QCoro::Task<> task)
{
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<> running, std::shared_ptr<bool> out) -> QCoro::Task<> {
        co_await std::move(running);
        *out = true;
    }(std::move(task), done);
    return done;
}

// The result of a task that finishes without waiting, as one on the in-memory fakes does.
template<typename T> T completed(QCoro::Task<T> task)
{
    auto result = start(std::move(task));
    if (!result->has_value()) {
        qFatal("The task waits for something; use start() and drive the fakes instead");
    }
    return std::move(**result);
}

inline void completed(QCoro::Task<> task)
{
    if (!*start(std::move(task))) {
        qFatal("The task waits for something; use start() and drive the fakes instead");
    }
}

} // namespace testing
} // namespace kavel
