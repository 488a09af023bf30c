#pragma once

#include <QDateTime>
#include <QStringView>

#include <optional>

namespace kavel {

// An internet date-time ("2025-03-01T10:15:30Z", "2025-03-01T10:15:30.250+01:00"), fractional seconds
// optional, a "Z" or numeric offset required; a date alone or any other form gives nothing.
std::optional<QDateTime> parseISO8601FlexibleDate(QStringView text);

} // namespace kavel
