/*
 * Names the history's age groups. It places a timestamp in one of them by comparing calendar days
 * in the calendar's time zone, and formats the time shown beside each record.
 */
#include "core/history/HistoryGroup.h"

namespace kavel {

QString rawValue(HistoryGroup group)
{
    switch (group) {
    case HistoryGroup::today:
        return QStringLiteral("today");
    case HistoryGroup::yesterday:
        return QStringLiteral("yesterday");
    case HistoryGroup::thisWeek:
        return QStringLiteral("thisWeek");
    case HistoryGroup::thisMonth:
        return QStringLiteral("thisMonth");
    case HistoryGroup::older:
        return QStringLiteral("older");
    }
    Q_UNREACHABLE();
}

QString header(HistoryGroup group)
{
    switch (group) {
    case HistoryGroup::today:
        return QStringLiteral("Today");
    case HistoryGroup::yesterday:
        return QStringLiteral("Yesterday");
    case HistoryGroup::thisWeek:
        return QStringLiteral("This Week");
    case HistoryGroup::thisMonth:
        return QStringLiteral("This Month");
    case HistoryGroup::older:
        return QStringLiteral("Older");
    }
    Q_UNREACHABLE();
}

HistoryGroup historyGroup(const QDateTime &timestamp, const QDateTime &now, const HistoryCalendar &calendar)
{
    const QDate day = calendar.day(timestamp);
    const QDate today = calendar.day(now);
    // Tested from the newest group down, so the first match wins: yesterday inside the current
    // week counts as yesterday, not this week.
    if (day == today) {
        return HistoryGroup::today;
    }
    if (day == today.addDays(-1)) {
        return HistoryGroup::yesterday;
    }
    // With Monday first and today a Wednesday, this Monday passes, while last Sunday has an
    // earlier week start and falls through to the month test.
    if (calendar.startOfWeek(day) == calendar.startOfWeek(today)) {
        return HistoryGroup::thisWeek;
    }
    // Year and month must both match, so last December counts as older in January.
    if (day.year() == today.year() && day.month() == today.month()) {
        return HistoryGroup::thisMonth;
    }
    return HistoryGroup::older;
}

QString historyTimeText(const QDateTime &timestamp, const QDateTime &now, const HistoryCalendar &calendar)
{
    const QDateTime local = timestamp.toTimeZone(calendar.timeZone);
    // Today is judged in the calendar's zone, the same way historyGroup judges it.
    if (local.date() == calendar.day(now)) {
        return local.toString(QStringLiteral("HH:mm"));
    }
    return calendar.locale.toString(local.date(), QStringLiteral("d MMM"));
}

} // namespace kavel
