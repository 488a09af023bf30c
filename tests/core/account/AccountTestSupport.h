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

} // namespace testing
} // namespace kavel
