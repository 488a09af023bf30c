/*
 * Converts between QDateTime and seconds since 2001-01-01 UTC at millisecond precision. It also
 * parses internet date-times that require a zone, one form with a fraction and one without. Both
 * parsers share parse, which checks the pattern, cuts the fraction to milliseconds and returns
 * UTC.
 */
#include "core/account/AuthDates.h"

#include <QRegularExpression>

#include <cmath>

namespace kavel::AuthDates {

namespace {

const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

// Qt's ISO reader also takes a date alone or a missing zone; the pattern keeps only full date-times.
std::optional<QDateTime> parse(const QString &text, const QRegularExpression &pattern)
{
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    QString normalized = text;
    const QString fraction = match.captured(1);
    // The capture includes the dot, so 4 keeps three digits: ".123456" becomes ".123".
    if (fraction.size() > 4) {
        // Qt reads at most milliseconds; finer digits would be misread.
        normalized.replace(match.capturedStart(1), fraction.size(), fraction.left(4));
    }
    QDateTime date = QDateTime::fromString(normalized, Qt::ISODateWithMs);
    if (!date.isValid()) {
        return std::nullopt;
    }
    // Offsets are folded into UTC, so "+02:00" input comes back two hours earlier in UTC.
    return date.toUTC();
}

} // namespace

double secondsSinceReferenceDate(const QDateTime &date)
{
    // Example: 2001-01-01T00:00:01.5Z gives 1500 ms, so 1.5.
    return static_cast<double>(referenceDate().msecsTo(date)) / 1000.0;
}

QDateTime fromSecondsSinceReferenceDate(double seconds)
{
    // Rounds to the nearest millisecond: 1.0004 s gives 1000 ms, and 1.0006 s gives 1001 ms.
    return referenceDate().addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

std::optional<QDateTime> parseInternetDateTimeWithFraction(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)(?:Z|[+-][0-9]{2}:[0-9]{2})$"));
    return parse(text, pattern);
}

std::optional<QDateTime> parseInternetDateTime(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}()(?:Z|[+-][0-9]{2}:[0-9]{2})$"));
    return parse(text, pattern);
}

} // namespace kavel::AuthDates
