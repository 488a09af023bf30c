/*
 * Maps each history filter to its stored name, its label, and the test that decides whether a
 * record is listed under it; the all filter keeps every record.
 */
#include "core/history/HistoryFilter.h"

namespace kavel {

QString rawValue(HistoryFilter filter)
{
    switch (filter) {
    case HistoryFilter::all:
        return QStringLiteral("all");
    case HistoryFilter::translations:
        return QStringLiteral("translations");
    case HistoryFilter::verifications:
        return QStringLiteral("verifications");
    }
    // Reached only for a value outside the enumeration, since every case returns.
    Q_UNREACHABLE();
}

QString label(HistoryFilter filter)
{
    switch (filter) {
    case HistoryFilter::all:
        return QStringLiteral("All");
    case HistoryFilter::translations:
        return QStringLiteral("Translations");
    case HistoryFilter::verifications:
        return QStringLiteral("Verifications");
    }
    Q_UNREACHABLE();
}

bool keeps(HistoryFilter filter, const Translation &record)
{
    switch (filter) {
    case HistoryFilter::all:
        return true;
    case HistoryFilter::translations:
        // Matching is by category alone.
        return record.category == TranslationCategory::translation;
    case HistoryFilter::verifications:
        return record.category == TranslationCategory::verification;
    }
    Q_UNREACHABLE();
}

} // namespace kavel
