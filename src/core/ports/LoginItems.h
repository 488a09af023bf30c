#pragma once

#include <QString>

#include <expected>

namespace kavel {

// The system's registration of the application to start at login.
class LoginItems
{
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    virtual ~LoginItems() = default;

    virtual Status status() const = 0;
    // Errors carry a readable description.
    virtual std::expected<void, QString> registerApp() = 0;
    virtual std::expected<void, QString> unregisterApp() = 0;
};

} // namespace kavel
