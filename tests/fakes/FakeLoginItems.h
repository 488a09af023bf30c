/*
 * Registration switches the status to enabled, and unregistration switches it to notRegistered. If
 * the matching failure message is set, the call returns that message and leaves the status
 * unchanged.
 */
#pragma once

#include "core/ports/LoginItems.h"

namespace kavel::testing {

// A login-item service whose status and failures a test sets.
class FakeLoginItems : public LoginItems
{
public:
    // Starts unregistered; a test may assign any status directly.
    Status currentStatus = Status::notRegistered;
    std::optional<QString> registerFailure;
    std::optional<QString> unregisterFailure;

    Status status() const override { return currentStatus; }
    std::expected<void, QString> registerApp() override
    {
        if (registerFailure) {
            return std::unexpected(*registerFailure);
        }
        currentStatus = Status::enabled;
        return {};
    }
    std::expected<void, QString> unregisterApp() override
    {
        if (unregisterFailure) {
            return std::unexpected(*unregisterFailure);
        }
        currentStatus = Status::notRegistered;
        return {};
    }
};

} // namespace kavel::testing
