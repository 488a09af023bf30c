#pragma once

#include "core/history/Translation.h"

#include <QList>
#include <QString>

namespace kavel {

// Which kinds of record the history window lists.
enum class HistoryFilter { all, translations, verifications };

inline const QList<HistoryFilter> &allHistoryFilters()
{
    static const QList<HistoryFilter> cases { HistoryFilter::all, HistoryFilter::translations,
                                              HistoryFilter::verifications };
    return cases;
}

// "all", "translations" or "verifications".
QString rawValue(HistoryFilter filter);
// "All", "Translations" or "Verifications".
QString label(HistoryFilter filter);
bool keeps(HistoryFilter filter, const Translation &record);

} // namespace kavel
