// Prints how long smart capture's text work and the history's add and cold read take.
// Build with optimisation (CMAKE_BUILD_TYPE=Release) for figures that mean anything.

#include "core/app/NotificationCenter.h"
#include "core/app/QtScheduler.h"
#include "core/capture/InputValidator.h"
#include "core/capture/TextCaptureService.h"
#include "core/history/KavelTranslationHistory.h"
#include "core/settings/KavelSettings.h"
#include "core/settings/QSettingsPreferenceStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace kavel;

namespace {

// Median of runs, in microseconds.
double medianMicroseconds(int runs, const std::function<void()> &work)
{
    // Each run is timed on its own. For an even number of runs the upper middle time is returned,
    // and runs must be at least 1 for the index to exist.
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QString prose(qsizetype size)
{
    // The sentence mixes non-ASCII letters, an emoji that takes two QChars, and three kinds of
    // sentence ending.
    const QString sentence = QStringLiteral("Vi ses på caféet vid torget i morgon 😀, säger hon. The crème brûlée "
                                            "was excellent! Are you coming too? ");
    QString text;
    text.reserve(size + sentence.size());
    // The sentence repeats until the length is reached, then the text is cut to exactly size
    // QChars, possibly mid-sentence.
    while (text.size() < size) {
        text += sentence;
    }
    text.truncate(size);
    // An unterminated tail is appended, so a caret at the end sits inside an unfinished sentence
    // and a partial word. The returned length is size plus the tail's length.
    return text + QStringLiteral(" Jag skriver nu en mening utan slut och orde");
}

// Each call makes a new UUID. The reference time 800000000.0 + i rises with i, so a higher number
// means a later record.
Translation numberedRecord(int i)
{
    return Translation { QUuid::createUuid(),
                         QStringLiteral("A sentence to translate, number %1").arg(i),
                         QStringLiteral("En mening att översätta, nummer %1").arg(i),
                         Language::english,
                         Language::swedish,
                         Language::english,
                         800000000.0 + i,
                         std::nullopt,
                         TranslationCategory::translation };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    std::printf("capture pipeline, caret at the end (sanitise + word with context + sentence), median:\n");
    // Sizes are counted in QChars: 1 KiB, 100 KiB and 1 MiB.
    for (const qsizetype size : { qsizetype(1024), qsizetype(100 * 1024), qsizetype(1024 * 1024) }) {
        const QString text = prose(size);
        const double sanitise = medianMicroseconds(50, [&] { (void)InputValidator::sanitizeForDisplay(text); });
        const double extract = medianMicroseconds(200, [&] {
            (void)TextCaptureService::extractLastWord(text, text.size());
            (void)TextCaptureService::extractCurrentSentence(text, text.size());
        });
        const double total = medianMicroseconds(50, [&] {
            // The combined figure extracts from the sanitised text, as the pipeline does, so it
            // can differ from the sum of the two separate figures.
            const QString clean = InputValidator::sanitizeForDisplay(text);
            (void)TextCaptureService::extractLastWord(clean, clean.size());
            (void)TextCaptureService::extractCurrentSentence(clean, clean.size());
        });
        std::printf("  %7lld chars: total %8.1f us (sanitise %8.1f us, extraction %6.1f us)\n",
                    static_cast<long long>(text.size()), total, sanitise, extract);
    }

    // Settings go to a temporary directory that is removed at exit.
    QTemporaryDir directory;
    QSettingsPreferenceStore store(directory.filePath(QStringLiteral("kavel.conf")));
    KavelSettings settings(store, [] { return Language(Language::english); });
    QtScheduler scheduler;
    NotificationCenter notifications;
    QList<Translation> records;
    // The store is filled with exactly maxHistoryItems records written straight under the history
    // key, bypassing the history class.
    for (int i = 0; i < KavelTranslationHistory::maxHistoryItems; ++i) {
        records.append(numberedRecord(i));
    }
    store.setData(QStringLiteral("kavel_translation_history"), Translation::encodeList(records));

    KavelTranslationHistory history(store, settings, scheduler, notifications);
    // The first read loads the stored list, so that load falls outside the timed adds.
    history.getHistory();
    // Numbering continues after the preloaded records, so every added record gets a new number and
    // a later time.
    int next = KavelTranslationHistory::maxHistoryItems;
    const double add = medianMicroseconds(100, [&] { history.addTranslation(numberedRecord(next++)); });
    // Writing out the adds from the first measurement means each timed add-and-write below starts
    // with nothing pending.
    history.flush();
    const double addAndWrite = medianMicroseconds(20, [&] {
        history.addTranslation(numberedRecord(next++));
        history.flush();
    });
    const double encode = medianMicroseconds(100, [&] { (void)Translation::encodeList(records); });
    // A new instance per run reads the list from the store; its destruction at the end of the
    // lambda is inside the timed span.
    const double cold = medianMicroseconds(50, [&] {
        KavelTranslationHistory fresh(store, settings, scheduler, notifications);
        (void)fresh.getHistory();
    });
    // Events posted during the runs are delivered before the final count is read.
    QCoreApplication::sendPostedEvents();
    std::printf("history of %lld records, median:\n", static_cast<long long>(history.getHistory().size()));
    std::printf("  one add, as the caller waits:      %8.1f us\n", add);
    std::printf("  one add and its write behind:      %8.1f us (encoding the document alone %.1f us)\n", addAndWrite,
                encode);
    std::printf("  cold getHistory():                 %8.1f us\n", cold);
    return 0;
}
