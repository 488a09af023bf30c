#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kavel::ExternalAuthProfileNormalizer {

inline constexpr qsizetype maximumUsernameLength = 40;

// A proposed user name: lower case, runs of letters and digits joined with "_", at most 40
// characters; nothing when no letter or digit is left.
std::optional<QString> sanitizedUsername(const std::optional<QString> &text);
// The runs of letters, marks and digits of the text, in order.
QStringList alphanumericPieces(const QString &text);
// The first count user-perceived characters.
QString leadingCharacters(const QString &text, qsizetype count);
// The text before the first "@" (the first non-empty piece between "@"s), sanitised.
std::optional<QString> usernameFromEmail(const std::optional<QString> &email);

} // namespace kavel::ExternalAuthProfileNormalizer
