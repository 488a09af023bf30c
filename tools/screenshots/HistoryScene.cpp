/*
 * Renders the history window twice from the same fixed samples: once plain, and once with practice
 * switched on for some entries. Each render builds a fresh settings store in a temporary folder
 * and a clock frozen at kNow. It fills the history with records timed relative to that clock, so
 * relative dates in the image never change. The view model reads the history through a
 * Monday-first English calendar in kNow's time zone.
 */
#include "HistoryScene.h"

#include "FixedClock.h"
#include "ScreenshotWriter.h"

#include "core/app/NotificationCenter.h"
#include "core/history/HistoryListModel.h"
#include "core/history/HistoryViewModel.h"
#include "core/history/KavelTranslationHistory.h"
#include "core/settings/KavelSettings.h"
#include "core/settings/QSettingsPreferenceStore.h"
#include "ui/history/HistoryView.h"

#include <QTemporaryDir>

namespace kavel {

namespace {

// A Thursday afternoon.
const QDateTime kNow(QDate(2026, 3, 12), QTime(16, 20));

// The record's time is kNow minus secondsAgo. category defaults to a plain translation.
struct Sample
{
    const char *original;
    const char *translated;
    Language source;
    Language target;
    qint64 secondsAgo;
    TranslationCategory category = TranslationCategory::translation;
};

// Seconds in a day, 86400. For example, 2 * kDay + 3600 places a sample 176400 seconds, or 49
// hours, before kNow.
constexpr qint64 kDay = 24 * 3600;

// Ages run from 300 seconds to 70 days. Two samples are verifications rather than translations.
const Sample kSamples[] = {
    { "Older", "Äldre", Language::english, Language::swedish, 70 * kDay },
    { "Kannst du mir bitte die Unterlagen bis Freitag schicken?", "Can you please send me the documents by Friday?",
      Language::german, Language::english, 20 * kDay },
    { "I has finished the report yesterday.", "1 grammar issue: \"I has finished\" → \"I have finished\"",
      Language::english, Language::swedish, 9 * kDay, TranslationCategory::verification },
    { "träffas", "meet", Language::swedish, Language::english, 3 * kDay },
    { "Vi ses på mötet i morgon", "See you at the meeting tomorrow", Language::swedish, Language::english,
      2 * kDay + 3600 },
    { "fika", "coffee break", Language::swedish, Language::english, kDay + 5000 },
    { "Thank you for your patience while we look into this.", "Tack för ditt tålamod medan vi undersöker detta.",
      Language::english, Language::swedish, kDay },
    { "Looking forward to hearing from you", "No issues found. The text reads naturally.", Language::english,
      Language::swedish, 3 * 3600, TranslationCategory::verification },
    { "gemütlich", "cosy", Language::german, Language::english, 2 * 3600 },
    { "sjukskriven", "on sick leave", Language::swedish, Language::english, 1500 },
    { "hej då", "goodbye", Language::swedish, Language::english, 300 },
};

bool render(ScreenshotWriter &writer, bool practice, const QString &name)
{
    // The folder is deleted when render returns, so each call starts from an empty store.
    QTemporaryDir folder;
    QSettingsPreferenceStore store(folder.filePath(QStringLiteral("kavel.conf")));
    KavelSettings settings(store, [] { return Language(Language::english); });
    FixedClock clock(kNow);
    NotificationCenter notifications;
    KavelTranslationHistory history(store, settings, clock, notifications);
    for (const Sample &sample : kSamples) {
        // Each record gets a fresh random id. Only its text, languages, time and category come
        // from the sample.
        history.addTranslation(Translation {
            QUuid::createUuid(), QString::fromUtf8(sample.original), QString::fromUtf8(sample.translated),
            sample.source, sample.target, std::nullopt, Translation::referenceSeconds(kNow.addSecs(-sample.secondsAgo)),
            std::nullopt, sample.category });
    }
    HistoryViewModel viewModel(history, notifications, clock,
                               HistoryCalendar { kNow.timeZone(), Qt::Monday, QLocale(QLocale::English) });
    if (practice) {
        const QList<HistoryEntry> &entries = viewModel.entries();
        // The indices follow the view model's entry order, not the order of kSamples. At least
        // five entries must exist, because index 4 is read.
        for (const qsizetype i : { 0, 1, 2, 4 }) {
            viewModel.togglePractice(entries[i].record.id);
        }
        // Reveal is toggled only on entry 1, which has just been put into practice.
        viewModel.toggleReveal(entries[1].record.id);
    }
    HistoryView view(viewModel);
    view.setWindowTitle(QStringLiteral("Translation History"));
    view.setFixedSize(600, 500);
    const bool written = writer.write(view, name);
    // Runs before any local is destroyed, so pending history writes still reach the store and its
    // folder.
    history.flush();
    return written;
}

} // namespace

ScreenshotScene historyScene()
{
    return { QStringLiteral("history"), [](ScreenshotWriter &writer) {
                // && skips the practice render when the first render fails.
                return render(writer, false, QStringLiteral("history-window"))
                    && render(writer, true, QStringLiteral("history-window-practice"));
            } };
}

} // namespace kavel
