/*
 * Keeps the history list in memory behind one mutex and mirrors it into the preference store from
 * a single-thread pool. Each change copies the cached list, or reads the store when nothing is
 * cached, edits the copy and replaces the cache. It then queues at most one pending write and
 * posts a queued change notification. The write task snapshots the cache and the unreadable
 * records under the lock, then stores or deletes the document outside it; flush waits for every
 * queued write, and the destructor calls it.
 */
#include "core/history/KavelTranslationHistory.h"

#include "core/app/NotificationCenter.h"
#include "core/app/NotificationNames.h"
#include "core/app/PlatformServices.h"
#include "core/history/HistoryDocument.h"
#include "core/ports/PreferenceStore.h"
#include "core/ports/Scheduler.h"
#include "core/settings/KavelSettings.h"
#include "core/settings/SettingsKeys.h"

#include <algorithm>

namespace kavel {

KavelTranslationHistory::KavelTranslationHistory(PreferenceStore &userDefaults, const KavelSettings &settings,
                                                 Scheduler &scheduler, NotificationCenter &notifications)
    : m_userDefaults(userDefaults)
    , m_settings(settings)
    , m_scheduler(scheduler)
    , m_notifications(notifications)
{
    // One thread makes queued writes run one after another in queue order; with more, a write
    // holding an older snapshot could finish last.
    m_writer.setMaxThreadCount(1);
}

KavelTranslationHistory::~KavelTranslationHistory()
{
    // Queued writes capture this, so they must finish before the members they read are destroyed.
    flush();
}

KavelTranslationHistory &KavelTranslationHistory::shared()
{
    const PlatformServices &services = platformServices();
    // A function-local static, built once on the first call and shared by every later caller.
    static KavelTranslationHistory history(*services.preferences, KavelSettings::shared(), *services.scheduler,
                                           NotificationCenter::shared());
    return history;
}

QList<Translation> KavelTranslationHistory::getHistory()
{
    const QMutexLocker locker(&m_lock);
    if (!m_cachedHistory) {
        // When nothing readable is stored the cache stays empty, so each call reads the store
        // again until a change fills it.
        m_cachedHistory = readStoredHistoryUnsafe();
    }
    return m_cachedHistory.value_or(QList<Translation>());
}

std::optional<QList<Translation>> KavelTranslationHistory::readStoredHistoryUnsafe()
{
    const auto stored = m_userDefaults.data(SettingsKeys::translationHistory);
    if (!stored) {
        return std::nullopt;
    }
    auto decoded = HistoryDocument::decode(*stored);
    if (!decoded) {
        return std::nullopt;
    }
    // Stable, with operator< putting newer timestamps first, so records of equal timestamp keep
    // their stored order.
    std::stable_sort(decoded->records.begin(), decoded->records.end());
    m_unreadableRecords = std::move(decoded->unreadableRecords);
    return std::move(decoded->records);
}

QList<Translation> KavelTranslationHistory::loadHistoryUnsafe()
{
    return readStoredHistoryUnsafe().value_or(QList<Translation>());
}

void KavelTranslationHistory::addTranslation(const Translation &record)
{
    if (!m_settings.translationHistoryEnabled()) {
        return;
    }
    const QMutexLocker locker(&m_lock);
    // An empty cache is filled from the store here, which also refreshes the unreadable records
    // written back with the list.
    QList<Translation> history = m_cachedHistory ? *m_cachedHistory : loadHistoryUnsafe();
    const QString foldedText = record.originalText.toLower();
    // Example: with "Hello" stored, adding "hello" in the same direction removes the old record;
    // the same text in the opposite direction stays.
    history.removeIf([&](const Translation &existing) {
        return existing.sourceLanguage == record.sourceLanguage && existing.targetLanguage == record.targetLanguage
            && Translation::canonicallyEqual(existing.originalText.toLower(), foldedText);
    });
    history.prepend(record);
    // The new record is first, so trimming drops the oldest: 500 stored plus one new gives 501,
    // and the last is cut.
    if (history.size() > maxHistoryItems) {
        history.resize(maxHistoryItems);
    }
    m_cachedHistory = history;
    queueWriteUnsafe(false);
    postChangeNotification();
}

void KavelTranslationHistory::addTranslation(const TranslationResult &result, const std::optional<QString> &context)
{
    addTranslation(Translation::from(result, context, TranslationCategory::translation));
}

void KavelTranslationHistory::addVerification(const QString &originalText, const QString &translatedText,
                                              Language sourceLanguage, Language targetLanguage,
                                              const std::optional<QString> &context)
{
    addTranslation(Translation { QUuid::createUuid(), originalText, translatedText, sourceLanguage, targetLanguage,
                                 std::nullopt, Translation::referenceSeconds(m_scheduler.now()), context,
                                 TranslationCategory::verification });
}

void KavelTranslationHistory::removeTranslation(const Translation &record)
{
    const QMutexLocker locker(&m_lock);
    QList<Translation> history = m_cachedHistory ? *m_cachedHistory : loadHistoryUnsafe();
    history.removeIf([&](const Translation &existing) { return existing.id == record.id; });
    m_cachedHistory = history;
    queueWriteUnsafe(false);
    postChangeNotification();
}

void KavelTranslationHistory::clearHistory()
{
    const QMutexLocker locker(&m_lock);
    // An empty list rather than no cache, so getHistory returns nothing instead of rereading the
    // document before its deletion runs.
    m_cachedHistory = QList<Translation>();
    m_unreadableRecords.clear();
    queueWriteUnsafe(true);
    postChangeNotification();
}

void KavelTranslationHistory::queueWriteUnsafe(bool deleteDocument)
{
    // Overwritten on each call: a record added after a clear, before the write starts, turns the
    // pending deletion into a write of the new list.
    m_documentCleared = deleteDocument;
    // While a task is queued but not started, later changes only update the state it will
    // snapshot.
    if (!m_writeQueued) {
        m_writeQueued = true;
        m_writer.start([this] { writeCurrentState(); });
    }
}

void KavelTranslationHistory::flush()
{
    m_writer.waitForDone();
}

// On the writer thread. Writes run one at a time and each takes the state current when it
// starts, so the last write holds the last change.
void KavelTranslationHistory::writeCurrentState()
{
    HistoryDocument document;
    bool cleared = false;
    {
        const QMutexLocker locker(&m_lock);
        // Reset before the snapshot, so a change made after this point queues another write.
        m_writeQueued = false;
        document = { m_cachedHistory.value_or(QList<Translation>()), m_unreadableRecords };
        cleared = m_documentCleared;
    }
    if (cleared) {
        m_userDefaults.remove(SettingsKeys::translationHistory);
    } else {
        m_userDefaults.setData(SettingsKeys::translationHistory, document.encode());
    }
}

void KavelTranslationHistory::postChangeNotification()
{
    // Queued, so observers run on the main thread after the lock is released and may read at once.
    QMetaObject::invokeMethod(
        &m_notifications, [center = &m_notifications] { center->post(NotificationNames::historyDidChange); },
        Qt::QueuedConnection);
}

} // namespace kavel
