/*
 * Holds the history window's state: entries built from the stored history, and sections filtered
 * and grouped from those entries. loadTranslations rebuilds the entries with lower-cased texts, a
 * group and a time text computed once against the clock's now. regroup then applies the filter and
 * search and emits sectionsChanged. Practice and reveal states live in id sets that survive
 * reloads, and each change to them is announced per row through rowStateChanged.
 */
#include "core/history/HistoryViewModel.h"

#include "core/app/NotificationCenter.h"
#include "core/app/NotificationNames.h"
#include "core/history/KavelTranslationHistory.h"
#include "core/ports/Scheduler.h"

namespace kavel {

HistoryViewModel::HistoryViewModel(KavelTranslationHistory &history, NotificationCenter &notifications,
                                   const Scheduler &clock, HistoryCalendar calendar, QObject *parent)
    : QObject(parent)
    , m_history(history)
    , m_clock(clock)
    , m_calendar(std::move(calendar))
{
    notifications.addObserver(NotificationNames::historyDidChange, this,
                              [this](const Notification &) { loadTranslations(); });
    loadTranslations();
}

void HistoryViewModel::setSearchText(const QString &text)
{
    if (text == m_searchText) {
        return;
    }
    m_searchText = text;
    regroup();
}

void HistoryViewModel::setSelectedFilter(HistoryFilter filter)
{
    if (filter == m_selectedFilter) {
        return;
    }
    m_selectedFilter = filter;
    regroup();
}

void HistoryViewModel::togglePractice(const QUuid &id)
{
    // remove reports whether the id was present, so one call both tests and toggles.
    if (!m_practicingIDs.remove(id)) {
        m_practicingIDs.insert(id);
    }
    // Practice always starts hidden.
    m_revealedIDs.remove(id);
    Q_EMIT rowStateChanged(id);
}

void HistoryViewModel::toggleReveal(const QUuid &id)
{
    // Reveal applies only to a practicing record; otherwise nothing changes and no signal is sent.
    if (!isPracticing(id)) {
        return;
    }
    if (!m_revealedIDs.remove(id)) {
        m_revealedIDs.insert(id);
    }
    Q_EMIT rowStateChanged(id);
}

void HistoryViewModel::loadTranslations()
{
    const QList<Translation> records = m_history.getHistory();
    const QDateTime now = m_clock.now();
    m_entries.clear();
    m_entries.reserve(records.size());
    for (const Translation &record : records) {
        const QDateTime timestamp = Translation::dateFromReferenceSeconds(record.timestamp);
        m_entries.append(HistoryEntry { record, record.originalText.toLower(), record.translatedText.toLower(),
                                        historyGroup(timestamp, now, m_calendar),
                                        historyTimeText(timestamp, now, m_calendar) });
    }
    regroup();
}

void HistoryViewModel::deleteTranslation(const QUuid &id)
{
    for (const HistoryEntry &entry : std::as_const(m_entries)) {
        if (entry.record.id == id) {
            // Removes only the first entry with that id, then reloads whether or not one was
            // found.
            m_history.removeTranslation(entry.record);
            break;
        }
    }
    loadTranslations();
}

void HistoryViewModel::clearAllHistory()
{
    m_history.clearHistory();
    loadTranslations();
}

void HistoryViewModel::regroup()
{
    // Search is a case-insensitive substring test on either text, using the folded copies made at
    // load; an empty search keeps every entry the filter keeps.
    const QString search = m_searchText.toLower();
    QList<HistorySection> sections;
    for (const HistoryGroup group : allHistoryGroups()) {
        sections.append(HistorySection { group, {} });
    }
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const HistoryEntry &entry = m_entries[i];
        if (!keeps(m_selectedFilter, entry.record)) {
            continue;
        }
        if (!search.isEmpty() && !entry.foldedOriginal.contains(search) && !entry.foldedTranslation.contains(search)) {
            continue;
        }
        // Sections are indexed by the group's enumerator value, which matches the order of
        // allHistoryGroups at this point.
        sections[static_cast<qsizetype>(entry.group)].entries.append(i);
    }
    // Empty groups are dropped, so after this a section's index no longer equals its group's
    // value.
    sections.removeIf([](const HistorySection &section) { return section.entries.isEmpty(); });
    m_sections = std::move(sections);
    Q_EMIT sectionsChanged();
}

} // namespace kavel
