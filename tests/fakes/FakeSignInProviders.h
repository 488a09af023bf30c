#pragma once

#include "core/ports/AppleSignInProvider.h"
#include "core/ports/GoogleSignInProvider.h"

#include <QStringList>

#include <coroutine>
#include <memory>
#include <optional>

namespace kavel::testing {

// A provider flow that answers at once with a set answer, or waits until the test completes it
// (the browser coming back) or cancels it.
template<typename Credential> class FakeProviderFlow
{
public:
    using Result = std::expected<Credential, ProviderSignInFailure>;

    // Set: every sign-in answers this at once. Unset: sign-ins wait.
    std::optional<Result> answer;
    QStringList arguments;
    int cancels = 0;

    bool isWaiting() const { return m_pending && !m_pending->result; }
    void complete(Result result)
    {
        if (!isWaiting()) {
            return;
        }
        m_pending->result = std::move(result);
        if (m_pending->waiter) {
            std::exchange(m_pending->waiter, {}).resume();
        }
    }
    void cancelFlow()
    {
        ++cancels;
        complete(
            std::unexpected(ProviderSignInFailure { ProviderSignInFailure::Kind::cancelled, QStringLiteral("gone") }));
    }

    QCoro::Task<Result> run(QString argument)
    {
        arguments.append(argument);
        if (answer) {
            co_return *answer;
        }
        m_pending = std::make_shared<Pending>();
        // A named awaiter: GCC 12 destroys a temporary one twice when the coroutine resumes.
        Awaiter awaiter { m_pending };
        Result result = co_await awaiter;
        co_return result;
    }

private:
    struct Pending
    {
        std::optional<Result> result;
        std::coroutine_handle<> waiter;
    };
    struct Awaiter
    {
        std::shared_ptr<Pending> pending;
        bool await_ready() const noexcept { return pending->result.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { pending->waiter = handle; }
        Result await_resume() const { return *pending->result; }
    };
    std::shared_ptr<Pending> m_pending;
};

class FakeGoogleSignInProvider : public GoogleSignInProvider, public FakeProviderFlow<GoogleCredential>
{
public:
    QCoro::Task<std::expected<GoogleCredential, ProviderSignInFailure>> signIn(QString clientId) override
    {
        return run(std::move(clientId));
    }
    bool handle(const QUrl &) override { return false; }
    void cancel() override { cancelFlow(); }
};

class FakeAppleSignInProvider : public AppleSignInProvider, public FakeProviderFlow<AppleCredential>
{
public:
    QCoro::Task<std::expected<AppleCredential, ProviderSignInFailure>> signIn(QString nonceHash) override
    {
        return run(std::move(nonceHash));
    }
    void cancel() override { cancelFlow(); }
};

} // namespace kavel::testing
