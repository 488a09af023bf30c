/*
 * Checks KavelTranslationHistory in several ways. A record with the same text and direction
 * replaces the older one, the list keeps at most 500, and a settings switch stops recording.
 * Changes are written behind to a preference store, unreadable stored data is kept, and stored
 * records are read newest first. The change notification arrives as a posted event, and adds from
 * several threads lose nothing. init builds a fresh fake store, settings, fake scheduler,
 * notification center and history for each test and counts historyDidChange notifications in
 * m_changes. deliverNotifications runs posted events and returns the count since its last call.
 * stored flushes first, then decodes what the store holds.
 */
#include "core/history/KavelTranslationHistory.h"
#include "core/app/NotificationCenter.h"
#include "core/app/NotificationNames.h"
#include "core/settings/KavelSettings.h"
#include "core/settings/QSettingsPreferenceStore.h"
#include "core/settings/SettingsKeys.h"

#include "FakePreferenceStore.h"
#include "FakeScheduler.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace kavel;
using namespace kavel::testing;
using namespace Qt::StringLiterals;

namespace {

Translation record(const QString &text, Language source = Language::english, Language target = Language::swedish,
                   double timestamp = 1000)
{
    // The translated text is the original with " (sv)" appended, and every record a test does not
    // date shares the timestamp 1000.
    return Translation { QUuid::createUuid(),
                         text,
                         text + u" (sv)"_s,
                         source,
                         target,
                         std::nullopt,
                         timestamp,
                         std::nullopt,
                         TranslationCategory::translation };
}

// Index 0 is the newest: numbered(3, 10) gives texts 0 to 2 at times 10, 9 and 8.
QList<Translation> numbered(int count, double newestTimestamp)
{
    QList<Translation> records;
    for (int i = 0; i < count; ++i) {
        records.append(record(u"text %1"_s.arg(i), Language::english, Language::swedish, newestTimestamp - i));
    }
    return records;
}

} // namespace

class KavelTranslationHistoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void sameTextAndDirectionReplacesTheOldRecord();
    void anotherDirectionIsAnotherRecord();
    void theStoredDocumentFollowsTheLastChange();
    void aVerificationReplacesATranslationOfTheSameText();
    void keepsTheNewest500();
    void recordingOffStoresNothing();
    void removingSavesAndAnnouncesEvenWithoutAMatch();
    void clearingDeletesTheStoredDocument();
    void aDocumentThatIsNotAListStaysUntilTheNextChange();
    void unreadableRecordsAreKeptAsStored_data();
    void unreadableRecordsAreKeptAsStored();
    void storedHistoryIsReadNewestFirst();
    void theNotificationArrivesLaterOnTheMainThread();
    void resultsAndVerificationsBecomeRecords();
    void concurrentAddsFromEightThreads();

private:
    int deliverNotifications();
    QList<Translation> stored() const;

    std::unique_ptr<FakePreferenceStore> m_store;
    std::unique_ptr<KavelSettings> m_settings;
    std::unique_ptr<FakeScheduler> m_scheduler;
    std::unique_ptr<NotificationCenter> m_notifications;
    std::unique_ptr<KavelTranslationHistory> m_history;
    int m_changes = 0;
};

void KavelTranslationHistoryTest::init()
{
    // The history writes behind: it goes before the store it writes to.
    m_history.reset();
    m_store = std::make_unique<FakePreferenceStore>();
    m_settings = std::make_unique<KavelSettings>(*m_store, [] { return Language(Language::english); });
    m_scheduler = std::make_unique<FakeScheduler>();
    m_notifications = std::make_unique<NotificationCenter>();
    m_changes = 0;
    // The observer also checks that each notification comes without sender or user info and on the
    // test object's thread.
    m_notifications->addObserver(NotificationNames::historyDidChange, this, [this](const Notification &notification) {
        QVERIFY(notification.sender.isNull());
        QVERIFY(notification.userInfo.isEmpty());
        QCOMPARE(QThread::currentThread(), thread());
        ++m_changes;
    });
    m_history = std::make_unique<KavelTranslationHistory>(*m_store, *m_settings, *m_scheduler, *m_notifications);
}

int KavelTranslationHistoryTest::deliverNotifications()
{
    // Notifications arrive as posted events, so none reaches the observer until they are sent
    // here.
    QCoreApplication::sendPostedEvents();
    // Resets the count so the next call reports only later notifications.
    return std::exchange(m_changes, 0);
}

QList<Translation> KavelTranslationHistoryTest::stored() const
{
    // Flushing first writes any pending change so the decoded list matches memory, and a missing
    // or undecodable document reads as empty.
    m_history->flush();
    const auto data = m_store->data(SettingsKeys::translationHistory);
    return data ? Translation::decodeList(*data).value_or(QList<Translation>()) : QList<Translation>();
}

void KavelTranslationHistoryTest::sameTextAndDirectionReplacesTheOldRecord()
{
    m_history->addTranslation(record(u"hello"_s));
    m_history->addTranslation(record(u"Café"_s));
    const Translation newer = record(u"Hello"_s, Language::english, Language::swedish, 10);
    // Hello replaces hello, leaving Hello, Café.
    m_history->addTranslation(newer);
    // Case folding and canonical equivalence both count.
    const Translation decomposed = record(u"CAFE\u0301"_s);
    // CAFE with a combining acute replaces Café, leaving decomposed, Hello.
    m_history->addTranslation(decomposed);

    const QList<Translation> history = m_history->getHistory();
    QCOMPARE(history.size(), 2);
    QCOMPARE(history[0].id, decomposed.id);
    // Put first whatever its time.
    QCOMPARE(history[1].id, newer.id);
    QCOMPARE(stored(), history);
    // Each add posts one notification, replacements included.
    QCOMPARE(deliverNotifications(), 4);
}

void KavelTranslationHistoryTest::anotherDirectionIsAnotherRecord()
{
    m_history->addTranslation(record(u"hej"_s, Language::english, Language::swedish));
    // Swapping source and target makes a second record for the same text.
    m_history->addTranslation(record(u"hej"_s, Language::swedish, Language::english));
    QCOMPARE(m_history->getHistory().size(), 2);
}

// Writes happen behind the changes; whatever their timing, the stored document ends as the last change left it.
void KavelTranslationHistoryTest::theStoredDocumentFollowsTheLastChange()
{
    QList<Translation> added;
    // Prepending keeps added newest first, the order the history lists.
    for (int i = 0; i < 50; ++i) {
        added.prepend(record(u"burst %1"_s.arg(i)));
        m_history->addTranslation(added.first());
    }
    QCOMPARE(stored(), added);
    QCOMPARE(m_history->getHistory(), added);

    m_history->clearHistory();
    const Translation afterClear = record(u"after clear"_s);
    m_history->addTranslation(afterClear);
    // A clear followed by an add leaves only the new record stored.
    QCOMPARE(stored(), QList<Translation>({ afterClear }));

    m_history->addTranslation(record(u"before clear"_s));
    // The write still pending from the add must not bring the document back after this clear.
    m_history->clearHistory();
    m_history->flush();
    QVERIFY(!m_store->contains(SettingsKeys::translationHistory));
}

void KavelTranslationHistoryTest::aVerificationReplacesATranslationOfTheSameText()
{
    m_history->addTranslation(record(u"I goes home"_s));
    // The lower-case text matches after case folding, so the verification takes the translation's
    // place.
    m_history->addVerification(u"i goes home"_s, u"1 issue"_s, Language::english, Language::swedish);
    const QList<Translation> history = m_history->getHistory();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history[0].category, TranslationCategory::verification);
}

void KavelTranslationHistoryTest::keepsTheNewest500()
{
    const QList<Translation> full = numbered(500, 5000);
    // The store starts full, with 500 records dated 5000 down to 4501.
    m_store->setData(SettingsKeys::translationHistory, Translation::encodeList(full));
    const Translation fresh = record(u"fresh"_s, Language::english, Language::swedish, 1);
    // fresh has time 1, older than every stored record, yet it goes first, and the oldest stored
    // record, full[499], is dropped.
    m_history->addTranslation(fresh);

    const QList<Translation> history = m_history->getHistory();
    QCOMPARE(history.size(), 500);
    QCOMPARE(history.first().id, fresh.id);
    QCOMPARE(history[1].id, full.first().id);
    QCOMPARE(history.last().id, full[498].id);
    QCOMPARE(stored().size(), 500);
}

void KavelTranslationHistoryTest::recordingOffStoresNothing()
{
    const Translation kept = record(u"kept"_s);
    m_history->addTranslation(kept);
    m_history->addTranslation(record(u"also kept"_s));
    deliverNotifications();
    // writeCount is taken after a flush, so only writes made while recording is off are compared.
    m_settings->setTranslationHistoryEnabled(false);
    m_history->flush();
    const int writes = m_store->writeCount();

    m_history->addTranslation(record(u"ignored"_s));
    m_history->addVerification(u"ignored too"_s, u"ok"_s, Language::english, Language::swedish);
    m_history->flush();
    QCOMPARE(m_store->writeCount(), writes);
    QCOMPARE(deliverNotifications(), 0);
    // The two records added before the switch stay in memory.
    QCOMPARE(m_history->getHistory().size(), 2);

    // Removing and clearing still work while recording is off, and each posts a notification.
    m_history->removeTranslation(kept);
    QCOMPARE(m_history->getHistory().size(), 1);
    m_history->clearHistory();
    QCOMPARE(m_history->getHistory().size(), 0);
    QCOMPARE(deliverNotifications(), 2);
}

void KavelTranslationHistoryTest::removingSavesAndAnnouncesEvenWithoutAMatch()
{
    m_history->addTranslation(record(u"one"_s));
    deliverNotifications();
    m_history->flush();
    const int writes = m_store->writeCount();
    // A record with the same text but another id removes nothing, yet the store is written and a
    // notification is posted.
    m_history->removeTranslation(record(u"one"_s)); // same text, other id
    m_history->flush();
    QCOMPARE(m_store->writeCount(), writes + 1);
    QCOMPARE(deliverNotifications(), 1);
    QCOMPARE(m_history->getHistory().size(), 1);
}

void KavelTranslationHistoryTest::clearingDeletesTheStoredDocument()
{
    m_history->addTranslation(record(u"one"_s));
    m_history->clearHistory();
    m_history->flush();
    QVERIFY(!m_store->contains(SettingsKeys::translationHistory));
    // One notification for the add and one for the clear.
    QCOMPARE(deliverNotifications(), 2);
    // Read from memory, not storage.
    m_store->putRaw(SettingsKeys::translationHistory, Translation::encodeList(numbered(3, 10)));
    QVERIFY(m_history->getHistory().isEmpty());
}

void KavelTranslationHistoryTest::aDocumentThatIsNotAListStaysUntilTheNextChange()
{
    // The explicit length keeps the bytes that follow the leading zero byte.
    const QByteArray document("\x00\xff garbage", 10);
    m_store->putRaw(SettingsKeys::translationHistory, document);
    QVERIFY(m_history->getHistory().isEmpty());
    // Reading twice leaves the raw bytes untouched, so reading never rewrites the document.
    QVERIFY(m_history->getHistory().isEmpty());
    QCOMPARE(m_store->raw(SettingsKeys::translationHistory).toByteArray(), document);

    const Translation added = record(u"new"_s);
    m_history->addTranslation(added);
    // The first change writes a proper list holding just the new record.
    QCOMPARE(stored(), QList<Translation>({ added }));
}

void KavelTranslationHistoryTest::unreadableRecordsAreKeptAsStored_data()
{
    QTest::addColumn<QByteArray>("unreadable");
    // Each row is a single JSON array element that decoding cannot turn into a Translation.
    QTest::newRow("a language added later")
        << QByteArray(R"({"id":"5E0F5A0C-9D7B-4E0B-8C39-1F1E5B5B0A01","originalText":"hej","translatedText":"hi",)"
                      R"("sourceLanguage":"FI","targetLanguage":"EN","timestamp":20,"category":"translation"})");
    QTest::newRow("an unknown category") << QByteArray(
        R"({"id":"5E0F5A0C-9D7B-4E0B-8C39-1F1E5B5B0A02","originalText":"hej","translatedText":"hi",)"
        R"("sourceLanguage":"SV","targetLanguage":"EN","timestamp":20,"category":"note","extra":[1,2]})");
    QTest::newRow("not an object") << QByteArray("42");
}

void KavelTranslationHistoryTest::unreadableRecordsAreKeptAsStored()
{
    QFETCH(QByteArray, unreadable);
    const QList<Translation> readable = numbered(3, 10);
    QByteArray document = Translation::encodeList(readable);
    // Index 1 is just after the array's opening bracket, so the unreadable element becomes the
    // first one.
    document.insert(1, unreadable + ',');
    m_store->putRaw(SettingsKeys::translationHistory, document);

    // Reads skip the unreadable element.
    QCOMPARE(m_history->getHistory(), readable);

    const Translation added = record(u"new"_s);
    m_history->addTranslation(added);
    // Removing the oldest readable record leaves added, readable[0], readable[1].
    m_history->removeTranslation(readable.last());
    QCOMPARE(m_history->getHistory(), QList<Translation>({ added, readable[0], readable[1] }));
    m_history->flush();
    const QByteArray written = m_store->data(SettingsKeys::translationHistory).value();
    QVERIFY2(written.contains(unreadable), written.constData());
    // The readable records are written in list order, and the unreadable element goes back after
    // them, before the closing bracket.
    QCOMPARE(written, Translation::encodeList({ added, readable[0], readable[1] }).chopped(1) + ',' + unreadable + ']');

    // A later start reads what was written the same way.
    KavelTranslationHistory later(*m_store, *m_settings, *m_scheduler, *m_notifications);
    QCOMPARE(later.getHistory(), QList<Translation>({ added, readable[0], readable[1] }));

    m_history->clearHistory();
    m_history->flush();
    // Clearing removes the key, unreadable elements with it.
    QVERIFY(!m_store->contains(SettingsKeys::translationHistory));
}

void KavelTranslationHistoryTest::storedHistoryIsReadNewestFirst()
{
    QList<Translation> oldestFirst = numbered(4, 100);
    // Stored oldest first: 97, 98, 99, 100, then the two ties at 50.
    std::reverse(oldestFirst.begin(), oldestFirst.end());
    // Two records with equal times keep their stored order.
    Translation tieA = record(u"tie a"_s, Language::english, Language::swedish, 50);
    Translation tieB = record(u"tie b"_s, Language::english, Language::swedish, 50);
    oldestFirst << tieA << tieB;
    m_store->putRaw(SettingsKeys::translationHistory, Translation::encodeList(oldestFirst));

    const QList<Translation> history = m_history->getHistory();
    QList<double> times;
    for (const Translation &entry : history) {
        times.append(entry.timestamp);
    }
    // Reading sorts by time, newest first, and the sort is stable, so tieA stays ahead of tieB.
    QCOMPARE(times, QList<double>({ 100, 99, 98, 97, 50, 50 }));
    QCOMPARE(history[4].id, tieA.id);
    QCOMPARE(history[5].id, tieB.id);
}

void KavelTranslationHistoryTest::theNotificationArrivesLaterOnTheMainThread()
{
    QList<qsizetype> seenSizes;
    m_notifications->addObserver(NotificationNames::historyDidChange, this, [this, &seenSizes](const Notification &) {
        // Reading inside the observer must not wait on the store's lock.
        seenSizes.append(m_history->getHistory().size());
    });
    m_history->addTranslation(record(u"one"_s));
    // addTranslation has returned, but the observer has not run yet.
    QVERIFY(seenSizes.isEmpty());
    QCOMPARE(deliverNotifications(), 1);
    // Inside the observer the new record is already visible.
    QCOMPARE(seenSizes, QList<qsizetype>({ 1 }));
}

void KavelTranslationHistoryTest::resultsAndVerificationsBecomeRecords()
{
    // The result's 12.5 becomes the record's timestamp.
    m_history->addTranslation(
        TranslationResult { u"hus"_s, u"house"_s, std::nullopt, Language::swedish, Language::english, false, 12.5 },
        std::nullopt);
    m_history->addVerification(u"I has"_s, u"I have"_s, Language::english, Language::swedish, u"context"_s);

    const QList<Translation> history = m_history->getHistory();
    QCOMPARE(history.size(), 2);
    QCOMPARE(history[1].category, TranslationCategory::translation);
    QCOMPARE(history[1].timestamp, 12.5);
    QCOMPARE(history[0].category, TranslationCategory::verification);
    QCOMPARE(history[0].detectedLanguage, std::nullopt);
    QCOMPARE(history[0].context, u"context"_s);
    // A verification is dated by the scheduler's now, and because it was added last it is listed
    // first.
    QCOMPARE(history[0].timestamp, Translation::referenceSeconds(m_scheduler->now()));
}

void KavelTranslationHistoryTest::concurrentAddsFromEightThreads()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // A settings file in a temporary directory, so this store writes to disk.
    const QString path = directory.filePath(u"kavel.conf"_s);
    constexpr int threads = 8;
    // 8 × 60 = 480 distinct texts, under the 500 cap, so every record must survive.
    constexpr int perThread = 60;
    QSet<QUuid> added;
    {
        QSettingsPreferenceStore store(path);
        KavelSettings settings(store, [] { return Language(Language::english); });
        KavelTranslationHistory history(store, settings, *m_scheduler, *m_notifications);

        QList<QList<Translation>> batches;
        for (int t = 0; t < threads; ++t) {
            QList<Translation> batch;
            for (int i = 0; i < perThread; ++i) {
                batch.append(record(u"thread %1 text %2"_s.arg(t).arg(i)));
                added.insert(batch.last().id);
            }
            batches.append(batch);
        }
        std::vector<std::unique_ptr<QThread>> workers;
        for (const QList<Translation> &batch : batches) {
            // Each worker copies its batch and shares the one history, reading after every add.
            workers.emplace_back(QThread::create([&history, batch] {
                for (const Translation &entry : batch) {
                    history.addTranslation(entry);
                    history.getHistory();
                }
            }));
            workers.back()->start();
        }
        for (const auto &worker : workers) {
            // wait without a timeout returns once the thread has finished.
            QVERIFY(worker->wait());
        }

        QSet<QUuid> present;
        for (const Translation &entry : history.getHistory()) {
            QVERIFY2(!present.contains(entry.id), "a record is present twice");
            present.insert(entry.id);
        }
        QCOMPARE(present, added);
        // One notification per add, 480 in all.
        QCOMPARE(deliverNotifications(), threads * perThread);
        // After this flush the scope ends, and history is destroyed before the store it writes to,
        // as in init.
        history.flush();
    }

    // The document on disk is whole and readable by a fresh store.
    QSettingsPreferenceStore reopened(path);
    KavelSettings settings(reopened, [] { return Language(Language::english); });
    KavelTranslationHistory history(reopened, settings, *m_scheduler, *m_notifications);
    QSet<QUuid> reread;
    for (const Translation &entry : history.getHistory()) {
        reread.insert(entry.id);
    }
    QCOMPARE(reread, added);
}

QTEST_GUILESS_MAIN(KavelTranslationHistoryTest)
#include "KavelTranslationHistoryTest.moc"
