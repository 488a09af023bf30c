#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>

namespace kavel {

// Why no token could be had: the session is gone, or something else failed (its description).
struct BearerTokenFailure
{
    bool notAuthenticated = false;
    QString description;
};

// The auth service as the backend client needs it.
class BearerTokenProviding
{
public:
    virtual ~BearerTokenProviding() = default;

    // The current session's access token, refreshed first when needed; nothing without a session.
    virtual QCoro::Task<std::expected<std::optional<QString>, BearerTokenFailure>> validAccessToken() = 0;
};

} // namespace kavel
