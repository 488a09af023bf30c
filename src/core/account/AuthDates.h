#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kavel::AuthDates {

// Stored dates are seconds since 2001-01-01T00:00:00Z.
double secondsSinceReferenceDate(const QDateTime &date);
QDateTime fromSecondsSinceReferenceDate(double seconds);
// An internet date-time with fractional seconds; the time-zone designator is required.
std::optional<QDateTime> parseInternetDateTimeWithFraction(const QString &text);
// An internet date-time without fractional seconds; the time-zone designator is required.
std::optional<QDateTime> parseInternetDateTime(const QString &text);

} // namespace kavel::AuthDates
