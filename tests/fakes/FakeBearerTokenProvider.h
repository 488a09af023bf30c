#pragma once

#include "core/backend/BearerTokenProviding.h"

namespace kavel::testing {

// Answers a fixed token, no session, or a failure; counts the requests.
class FakeBearerTokenProvider : public BearerTokenProviding
{
public:
    QCoro::Task<std::expected<std::optional<QString>, BearerTokenFailure>> validAccessToken() override
    {
        ++requests;
        co_return answer;
    }

    std::expected<std::optional<QString>, BearerTokenFailure> answer
        = std::optional<QString>(QStringLiteral("token-1"));
    int requests = 0;
};

} // namespace kavel::testing
