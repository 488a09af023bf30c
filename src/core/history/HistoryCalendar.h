#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace kavel {

// The user's calendar as the history reads dates: the time zone days are counted in, the first
// day of the week, and the locale that names the months.
struct HistoryCalendar
{
    QTimeZone timeZone;
    Qt::DayOfWeek firstDayOfWeek = Qt::Monday;
    QLocale locale;

    // The system's time zone and locale.
    static HistoryCalendar current();

    QDate day(const QDateTime &moment) const;
    // The first day of the week that holds `day`.
    QDate startOfWeek(QDate day) const;
};

} // namespace kavel
