#pragma once

#include <QString>

#include <optional>

namespace kavel {

struct ExternalAuthConfiguration;

// The application's entry rules, before any window or watcher exists.
class KavelApp
{
public:
    // Exit status when the sign-in configuration is incomplete (EX_CONFIG).
    static constexpr int configurationFailureStatus = 78;

    // The refusal to start, when the configuration has validation issues.
    static std::optional<QString> validateExternalAuthConfiguration(const ExternalAuthConfiguration &configuration);
};

} // namespace kavel
