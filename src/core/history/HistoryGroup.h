#pragma once

#include "core/history/HistoryCalendar.h"

#include <QList>
#include <QString>

namespace kavel {

// How old a record is, by calendar days and weeks; the order is the order of the sections.
enum class HistoryGroup { today, yesterday, thisWeek, thisMonth, older };

inline const QList<HistoryGroup> &allHistoryGroups()
{
    static const QList<HistoryGroup> cases { HistoryGroup::today, HistoryGroup::yesterday, HistoryGroup::thisWeek,
                                             HistoryGroup::thisMonth, HistoryGroup::older };
    return cases;
}

// "today", "yesterday", "thisWeek", "thisMonth" or "older".
QString rawValue(HistoryGroup group);
// The section header: "Today", "Yesterday", "This Week", "This Month" or "Older".
QString header(HistoryGroup group);
HistoryGroup historyGroup(const QDateTime &timestamp, const QDateTime &now, const HistoryCalendar &calendar);
// "HH:mm" for a moment of today, otherwise "d MMM" in the calendar's locale.
QString historyTimeText(const QDateTime &timestamp, const QDateTime &now, const HistoryCalendar &calendar);

} // namespace kavel
