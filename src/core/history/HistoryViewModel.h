#pragma once

#include "core/history/HistoryCalendar.h"
#include "core/history/HistoryFilter.h"
#include "core/history/HistoryGroup.h"
#include "core/history/Translation.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

namespace kavel {

class KavelTranslationHistory;
class NotificationCenter;
class Scheduler;

// A record as the history window lists it, with what filtering and display need worked out once
// per load rather than on every keystroke.
struct HistoryEntry
{
    Translation record;
    QString foldedOriginal;
    QString foldedTranslation;
    HistoryGroup group = HistoryGroup::older;
    QString timeText;
};

struct HistorySection
{
    HistoryGroup group;
    QList<qsizetype> entries; // indexes into HistoryViewModel::entries()
};

// The history window's state: a copy of the store's records, the search text, the kind filter,
// and which records are being practised. Follows the store's change notification.
class HistoryViewModel : public QObject
{
    Q_OBJECT

public:
    HistoryViewModel(KavelTranslationHistory &history, NotificationCenter &notifications, const Scheduler &clock,
                     HistoryCalendar calendar, QObject *parent = nullptr);

    // Every record of the store, newest first.
    const QList<HistoryEntry> &entries() const { return m_entries; }
    bool hasTranslations() const { return !m_entries.isEmpty(); }
    // The filtered records, split into the non-empty age groups in display order.
    const QList<HistorySection> &sections() const { return m_sections; }

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    HistoryFilter selectedFilter() const { return m_selectedFilter; }
    void setSelectedFilter(HistoryFilter filter);

    bool isPracticing(const QUuid &id) const { return m_practicingIDs.contains(id); }
    // Starting practice hides the translation; stopping shows it again.
    void togglePractice(const QUuid &id);
    bool isRevealed(const QUuid &id) const { return m_revealedIDs.contains(id); }
    // Only a practised record can be revealed.
    void toggleReveal(const QUuid &id);
    bool isTranslationHidden(const QUuid &id) const { return isPracticing(id) && !isRevealed(id); }

    void loadTranslations();
    void deleteTranslation(const QUuid &id);
    void clearAllHistory();

Q_SIGNALS:
    // The listed records or their grouping changed.
    void sectionsChanged();
    // A record's practice or reveal state changed.
    void rowStateChanged(const QUuid &id);

private:
    void regroup();

    KavelTranslationHistory &m_history;
    const Scheduler &m_clock;
    HistoryCalendar m_calendar;
    QList<HistoryEntry> m_entries;
    QList<HistorySection> m_sections;
    QString m_searchText;
    HistoryFilter m_selectedFilter = HistoryFilter::all;
    QSet<QUuid> m_practicingIDs;
    QSet<QUuid> m_revealedIDs;
};

} // namespace kavel
