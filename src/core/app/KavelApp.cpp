/*
 * Turns deployment validation into an optional refusal message: none when valid, otherwise a fixed
 * heading followed by the validation error's description.
 */
#include "core/app/KavelApp.h"

#include "core/account/ExternalAuthConfiguration.h"

namespace kavel {

std::optional<QString> KavelApp::validateExternalAuthConfiguration(const ExternalAuthConfiguration &configuration)
{
    const auto result = configuration.validateForDeployment();
    if (result) {
        return std::nullopt;
    }
    return QStringLiteral("External auth configuration is incomplete:\n") + result.error().errorDescription();
}

} // namespace kavel
