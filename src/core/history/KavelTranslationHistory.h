#pragma once

#include "core/history/Translation.h"

#include <QList>
#include <QMutex>
#include <QThreadPool>

#include <nlohmann/json.hpp>

#include <optional>

namespace kavel {

class KavelSettings;
class NotificationCenter;
class PreferenceStore;
class Scheduler;

// The user's recent translations and verifications, newest first, at most 500, kept as one JSON
// document in the preferences. Safe to use from any thread: every operation holds the one lock,
// and "KavelTranslationHistory.historyDidChange" is delivered later on the main thread, outside it.
// Reads after a change are served from memory; the document is written behind, in order, by one
// worker thread, so a change never waits for the disk (the preference store must be thread-safe).
class KavelTranslationHistory
{
public:
    static constexpr qsizetype maxHistoryItems = 500;

    KavelTranslationHistory(PreferenceStore &userDefaults, const KavelSettings &settings, Scheduler &scheduler,
                            NotificationCenter &notifications);
    // Waits for the last write.
    ~KavelTranslationHistory();

    // The process's history over the standard preferences.
    static KavelTranslationHistory &shared();

    // The records that can be read. Those that cannot are kept as stored and written back with every
    // change; a document that is not a list at all reads as empty and stays until the next change.
    QList<Translation> getHistory();
    // Puts the record first, dropping any earlier one of the same text (ignoring case) in the same
    // direction. Does nothing while recording is switched off.
    void addTranslation(const Translation &record);
    void addTranslation(const TranslationResult &result, const std::optional<QString> &context);
    void addVerification(const QString &originalText, const QString &translatedText, Language sourceLanguage,
                         Language targetLanguage, const std::optional<QString> &context = std::nullopt);
    // Removes the records with the record's id; saves and announces even when none matched.
    void removeTranslation(const Translation &record);
    // Deletes the stored document.
    void clearHistory();
    // Returns once every change made so far is in the preference store. Call before the store goes.
    void flush();

private:
    // Absent when nothing is stored or the document is not a list. Keeps the unreadable records.
    std::optional<QList<Translation>> readStoredHistoryUnsafe();
    QList<Translation> loadHistoryUnsafe();
    // Queues a write of the current state, or the document's deletion; changes made before it
    // runs share it.
    void queueWriteUnsafe(bool deleteDocument);
    void writeCurrentState();
    void postChangeNotification();

    PreferenceStore &m_userDefaults;
    const KavelSettings &m_settings;
    Scheduler &m_scheduler;
    NotificationCenter &m_notifications;
    std::optional<QList<Translation>> m_cachedHistory;
    // Stored records this version cannot read, written back unchanged.
    QList<nlohmann::ordered_json> m_unreadableRecords;
    // Cleared: the stored document is to be deleted rather than written.
    bool m_documentCleared = false;
    bool m_writeQueued = false;
    QMutex m_lock;
    QThreadPool m_writer;
};

} // namespace kavel
