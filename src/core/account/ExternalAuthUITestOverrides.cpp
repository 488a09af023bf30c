/*
 * Lets interface tests replace a provider's sign-in with a fixed outcome read from an environment
 * map. keyByProvider names the variable, and outcome reads and interprets its value.
 */
#include "core/account/ExternalAuthUITestOverrides.h"

namespace kavel::ExternalAuthUITestOverrides {

std::optional<QString> keyByProvider(ExternalAuthProvider provider)
{
    switch (provider) {
    case ExternalAuthProvider::apple:
        return QStringLiteral("TORNIC_UI_TEST_APPLE_SIGN_IN");
    case ExternalAuthProvider::google:
        return QStringLiteral("TORNIC_UI_TEST_GOOGLE_SIGN_IN");
    case ExternalAuthProvider::developmentMock:
        // The development mock has no variable, so outcome never overrides it.
        break;
    }
    return std::nullopt;
}

std::optional<ExternalAuthUITestOutcome> outcome(ExternalAuthProvider provider,
                                                 const QMap<QString, QString> &environment)
{
    const auto key = keyByProvider(provider);
    if (!key || !environment.contains(*key)) {
        return std::nullopt;
    }
    // Case and surrounding space are ignored: " Canceled " gives cancelled, and any other
    // non-empty value, such as "1", gives unavailable with a message naming the provider.
    const QString value = environment.value(*key).trimmed().toLower();
    if (value.isEmpty()) {
        return std::nullopt;
    }
    if (value == QStringLiteral("cancelled") || value == QStringLiteral("canceled")) {
        return ExternalAuthUITestOutcome { ExternalAuthUITestOutcome::Kind::cancelled, {} };
    }
    return ExternalAuthUITestOutcome { ExternalAuthUITestOutcome::Kind::unavailable,
                                       QStringLiteral("Mock ") + ExternalAuthProviders::displayName(provider)
                                           + QStringLiteral(" sign-in is unavailable.") };
}

} // namespace kavel::ExternalAuthUITestOverrides
