/*
 * Controls registration as a login item, guarded by the availability flag given at construction.
 * When unavailable, the service is never called and every operation refuses with
 * LaunchAtLoginError. Service failures arrive as text and are wrapped in the Failure variant.
 * setEnabled turns either kind of failure into a message for the user.
 */
#include "core/app/LaunchAtLoginManager.h"

#include "core/app/PlatformWording.h"
#include "core/ports/LoginItems.h"

namespace kavel {

namespace {

// A failure here is always the service's own text, so it fills the QString alternative of Failure.
std::expected<void, LaunchAtLoginManager::Failure> passOn(const std::expected<void, QString> &result)
{
    if (!result) {
        return std::unexpected(LaunchAtLoginManager::Failure(result.error()));
    }
    return {};
}

} // namespace

LaunchAtLoginManager::LaunchAtLoginManager(LoginItems &loginItems, bool available)
    : m_loginItems(loginItems)
    , m_available(available)
{ }

bool LaunchAtLoginManager::isEnabled() const
{
    // When unavailable, the service's status is never queried.
    return m_available && m_loginItems.status() == LoginItems::Status::enabled;
}

std::expected<void, LaunchAtLoginManager::Failure> LaunchAtLoginManager::enable()
{
    if (!m_available) {
        return std::unexpected(LaunchAtLoginError::unavailable());
    }
    return passOn(m_loginItems.registerApp());
}

std::expected<void, LaunchAtLoginManager::Failure> LaunchAtLoginManager::disable()
{
    if (!m_available) {
        return std::unexpected(LaunchAtLoginError::unavailable());
    }
    return passOn(m_loginItems.unregisterApp());
}

std::optional<QString> LaunchAtLoginManager::setEnabled(bool enabled)
{
    const auto result = enabled ? enable() : disable();
    if (result) {
        return std::nullopt;
    }
    // Our own refusal gets a fixed development-mode message passed through
    // PlatformWording::forLinux. A service failure gets a composed message instead, for example
    // "Failed to enable launch at login: " followed by the service's text.
    if (std::holds_alternative<LaunchAtLoginError>(result.error())) {
        return PlatformWording::forLinux(
            QStringLiteral("Launch at login is not available when running in development mode. Install the app to "
                           "/Applications to use this feature."));
    }
    return QStringLiteral("Failed to ") + (enabled ? QStringLiteral("enable") : QStringLiteral("disable"))
        + QStringLiteral(" launch at login: ") + std::get<QString>(result.error());
}

} // namespace kavel
