#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kavel {

// How an account signs in.
enum class ExternalAuthProvider { apple, google, developmentMock };

namespace ExternalAuthProviders {
// Every provider, in declaration order.
QList<ExternalAuthProvider> all();
QString rawValue(ExternalAuthProvider provider);
// Exact, case-sensitive match of a raw value; anything else is no provider.
std::optional<ExternalAuthProvider> fromRawValue(const QString &rawValue);
QString displayName(ExternalAuthProvider provider);
} // namespace ExternalAuthProviders

} // namespace kavel
