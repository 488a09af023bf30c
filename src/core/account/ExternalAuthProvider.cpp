/*
 * Maps each sign-in provider to its stored raw value and its display name, and back from a raw
 * value by scanning every provider.
 */
#include "core/account/ExternalAuthProvider.h"

namespace kavel::ExternalAuthProviders {

QList<ExternalAuthProvider> all()
{
    return { ExternalAuthProvider::apple, ExternalAuthProvider::google, ExternalAuthProvider::developmentMock };
}

QString rawValue(ExternalAuthProvider provider)
{
    switch (provider) {
    case ExternalAuthProvider::apple:
        return QStringLiteral("apple");
    case ExternalAuthProvider::google:
        return QStringLiteral("google");
    case ExternalAuthProvider::developmentMock:
        return QStringLiteral("developmentMock");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

std::optional<ExternalAuthProvider> fromRawValue(const QString &value)
{
    // A new enumerator must also be added to all(), or its raw value will never parse back.
    for (ExternalAuthProvider provider : all()) {
        if (rawValue(provider) == value) {
            return provider;
        }
    }
    return std::nullopt;
}

QString displayName(ExternalAuthProvider provider)
{
    switch (provider) {
    case ExternalAuthProvider::apple:
        return QStringLiteral("Apple");
    case ExternalAuthProvider::google:
        return QStringLiteral("Google");
    case ExternalAuthProvider::developmentMock:
        return QStringLiteral("Development");
    }
    return {};
}

} // namespace kavel::ExternalAuthProviders
