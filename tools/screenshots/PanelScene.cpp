/*
 * Captures the translation panel in six states, using a fresh PanelRig for each so no state
 * carries between images. A rig wires the real panel view model and view to a temporary settings
 * store, a Qt scheduler, a real history, and fakes for spelling, translation and session. Each
 * case scripts the fakes' answers and runs one action. It then spins the event loop until loading
 * ends and writes the view at a height fitted to its content.
 */
#include "PanelScene.h"

#include "ScreenshotWriter.h"

#include "core/app/NotificationCenter.h"
#include "core/app/QtScheduler.h"
#include "core/history/KavelTranslationHistory.h"
#include "core/panel/TranslationPanelViewModel.h"
#include "core/settings/KavelSettings.h"
#include "core/settings/QSettingsPreferenceStore.h"
#include "core/spell/MacSpellCheckService.h"
#include "ui/panel/TranslationPanelView.h"

#include "FakeSessionCoordinator.h"
#include "FakeSpellChecker.h"
#include "FakeTranslationClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace kavel {

namespace {

using testing::FakeSessionCoordinator;
using testing::FakeSpellChecker;
using testing::FakeTranslationClient;

// The fake client returns this text as its answer to the verify action: a translation, two
// corrections, a natural rewrite and isCorrect false.
const QString kVerification = uR"({"translation":"Ich bin gestern zum Markt gegangen und habe Äpfel gekauft.",
"corrections":[{"original":"goes","corrected":"went","explanation":"Yesterday asks for the past tense."},
{"original":"buyed","corrected":"bought","explanation":"Buy has an irregular past tense."}],
"natural":"Yesterday I went to the market and bought some apples.","isCorrect":false})"_s;

// One panel over stand-in collaborators that answer at once.
struct PanelRig
{
    QTemporaryDir folder;
    // The folder is declared first, so it is created before the store and removed after it.
    QSettingsPreferenceStore store { folder.filePath(u"kavel.conf"_s) };
    KavelSettings settings { store, [] { return Language(Language::english); } };
    // A real Qt scheduler. Work it posts only runs while perform spins the event loop.
    QtScheduler clock;
    NotificationCenter notifications;
    KavelTranslationHistory history { store, settings, clock, notifications };
    FakeSpellChecker spellChecker;
    MacSpellCheckService spellCheckService { spellChecker };
    FakeTranslationClient client { clock };
    FakeSessionCoordinator coordinator;
    // Built from the members above. The view below takes this view model, so the order of
    // declaration matters.
    TranslationPanelViewModel viewModel { { coordinator, client, spellCheckService, history, settings, clock } };
    TranslationPanelView view { viewModel, settings };

    PanelRig()
    {
        // The stored setting and the view model both get German, so they agree from the start.
        settings.setTargetLanguage(Language::german);
        viewModel.setTargetLanguage(Language::german);
        view.resize(560, 200);
    }
    // The destructor body runs before any member is destroyed, so history can still write to the
    // store.
    ~PanelRig() { history.flush(); }

    // Runs the action and waits for its answer.
    void perform(PanelMode mode, const QString &input)
    {
        viewModel.setMode(mode);
        viewModel.setInputText(input);
        viewModel.performAction();
        // Waits at most five seconds. On timeout, the capture goes ahead with whatever state the
        // panel shows.
        const QDeadlineTimer deadline(5000);
        while (viewModel.isLoading() && !deadline.hasExpired()) {
            // Each call processes events for at most 50 ms before isLoading is checked again.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }

    bool write(ScreenshotWriter &writer, const QString &name)
    {
        view.show();
        // The height fitted to a width of 560 is clamped to 150..520. A fitting height of 90 gives
        // 150, and one of 700 gives 520.
        view.setFixedSize(560, std::clamp(view.fittingHeight(560), 150, 520));
        return writer.write(view, name);
    }
};

bool render(ScreenshotWriter &writer)
{
    bool ok = true;
    {
        PanelRig rig;
        // No action runs, so this is the empty panel.
        ok = rig.write(writer, u"panel-placeholder"_s) && ok;
    }
    {
        PanelRig rig;
        rig.client.replies = { { {}, u"das Haus"_s } };
        rig.perform(PanelMode::translate, u"house"_s);
        ok = rig.write(writer, u"panel-translation"_s) && ok;
    }
    {
        PanelRig rig;
        rig.client.replies = { { {}, kVerification } };
        rig.perform(PanelMode::verify, u"Yesterday I goes to the market and buyed apples."_s);
        ok = rig.write(writer, u"panel-verification"_s) && ok;
    }
    {
        PanelRig rig;
        // Signed out, with two words flagged and one guess each. The verify action then ends in
        // the local spelling list.
        rig.coordinator.authenticated = false;
        rig.spellChecker.misspelt = { u"recieve"_s, u"tommorow"_s };
        rig.spellChecker.guessesByWord = { { u"recieve"_s, { u"receive"_s } }, { u"tommorow"_s, { u"tomorrow"_s } } };
        rig.perform(PanelMode::verify, u"I will recieve it tommorow."_s);
        ok = rig.write(writer, u"panel-spelling"_s) && ok;
    }
    {
        PanelRig rig;
        // The allowance is used up: 5,000,000 micros used of 5,000,000, 0 remaining, 100 percent,
        // and hard-blocked. nextAvailableAt is a fixed UTC time, so the image stays the same
        // between runs.
        const AccountUsageSummary exhausted { .windowDays = 30,
                                              .monthlyAllowanceUsdMicros = 5'000'000,
                                              .usedUsdMicros = 5'000'000,
                                              .remainingUsdMicros = 0,
                                              .percentConsumed = 100,
                                              .isHardBlocked = true,
                                              .nextAvailableAt = QDateTime(QDate(2026, 1, 14), QTime(9, 30), Qt::UTC) };
        rig.client.replies
            = { { {}, FakeTranslationClient::failure(AccountUsageServiceError::quotaExceeded(exhausted)) } };
        rig.perform(PanelMode::translate, u"house"_s);
        ok = rig.write(writer, u"panel-quota"_s) && ok;
    }
    {
        PanelRig rig;
        rig.client.replies
            = { { {}, FakeTranslationClient::failure(AccountUsageServiceError::noInternetConnection()) } };
        // The client fails with no connection, so the panel shows its error state.
        rig.perform(PanelMode::translate, u"Good morning, everyone"_s);
        ok = rig.write(writer, u"panel-error"_s) && ok;
    }
    return ok;
}

} // namespace

ScreenshotScene panelScene()
{
    // render already has the scene's signature, so it is passed directly.
    return { u"panel"_s, render };
}

} // namespace kavel
