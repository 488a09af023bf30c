/*
 * Calendar arithmetic for the history: the day of a moment in the calendar's zone, and the start
 * of a week.
 */
#include "core/history/HistoryCalendar.h"

namespace kavel {

HistoryCalendar HistoryCalendar::current()
{
    const QLocale locale = QLocale::system();
    return HistoryCalendar { QTimeZone::systemTimeZone(), locale.firstDayOfWeek(), locale };
}

QDate HistoryCalendar::day(const QDateTime &moment) const
{
    return moment.toTimeZone(timeZone).date();
}

QDate HistoryCalendar::startOfWeek(QDate day) const
{
    // Sunday (7) with Monday (1) first gives (7-1+7)%7 = 6 days back.
    const int daysIntoWeek = (day.dayOfWeek() - firstDayOfWeek + 7) % 7;
    return day.addDays(-daysIntoWeek);
}

} // namespace kavel
