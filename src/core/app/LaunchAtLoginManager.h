#pragma once

#include "core/app/LaunchAtLoginError.h"

#include <QString>

#include <expected>
#include <optional>
#include <variant>

namespace kavel {

class LoginItems;

// Registers the application to start at login and reports whether it is registered. The system's
// registration is the only record of the choice; nothing is kept here.
class LaunchAtLoginManager
{
public:
    // Our own refusal, or the login-item service's description of its failure.
    using Failure = std::variant<LaunchAtLoginError, QString>;

    // `available` is false for a development build, where a registration would point at a build folder.
    LaunchAtLoginManager(LoginItems &loginItems, bool available);

    bool isAvailable() const { return m_available; }
    // Registered and allowed now; false whenever unavailable.
    bool isEnabled() const;
    std::expected<void, Failure> enable();
    std::expected<void, Failure> disable();
    // Enables or disables; a message for the user when that failed, none on success.
    std::optional<QString> setEnabled(bool enabled);

private:
    LoginItems &m_loginItems;
    bool m_available;
};

} // namespace kavel
