/*
 * Parses an internet date-time with an optional fraction and a required zone, and returns it in
 * UTC.
 */
#include "core/backend/ISO8601FlexibleDate.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace kavel {

std::optional<QDateTime> parseISO8601FlexibleDate(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,9}))?(?:(Z)|([+-])(\\d{2}):(\\d{2}))$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const auto number = [&match](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    int milliseconds = 0;
    if (match.hasCaptured(7)) {
        // Pads the fraction and then cuts it to milliseconds: ".5" becomes "500", and ".123456"
        // gives 123, dropping extra digits rather than rounding.
        const QString fraction = QString(match.captured(7) + QStringLiteral("00")).left(3);
        milliseconds = fraction.toInt();
    }
    const QTime time(number(4), number(5), number(6), milliseconds);
    // The pattern accepts month 13 or hour 24; these validity checks reject such values.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    int offsetSeconds = 0;
    // Without "Z" the numeric offset groups are present; "+05:30" gives (5*60+30)*60 = 19800
    // seconds.
    if (!match.hasCaptured(8)) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = (hours * 60 + minutes) * 60 * (match.capturedView(9) == u"-" ? -1 : 1);
    }
    QDateTime local(date, time, Qt::OffsetFromUTC, offsetSeconds);
    return local.toUTC();
}

} // namespace kavel
