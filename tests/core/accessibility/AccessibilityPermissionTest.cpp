/*
 * Drives the accessibility permission view model and its coordinator over fakes, with a fake
 * scheduler whose clock moves only when a test advances it, so periodic ticks, prompt checks and
 * fallbacks happen at exact moments. Each test builds a view model on the shared coordinator,
 * flips the fake trust flag at a chosen time, then checks what the view model reports, how many
 * times the hotkeys were started, which trust queries were made and whether the system settings
 * were opened. init rebuilds every fake and the coordinator before each test, so no state carries
 * over between tests.
 */
#include "core/accessibility/AccessibilityPermissionCoordinator.h"
#include "core/accessibility/AccessibilityPermissionViewModel.h"
#include "core/settings/KavelSettings.h"

#include "FakeAccessibilityApi.h"
#include "FakeAccessibilitySettings.h"
#include "FakeHotkeyWatching.h"
#include "FakePreferenceStore.h"
#include "FakeScheduler.h"

#include <QSignalSpy>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;
using namespace std::chrono_literals;

class AccessibilityPermissionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so each row gets fresh
    // fakes and a fresh coordinator.
    void init()
    {
        m_store = std::make_unique<FakePreferenceStore>();
        m_settings = std::make_unique<KavelSettings>(*m_store, [] { return Language(Language::english); });
        m_accessibility = std::make_unique<FakeAccessibilityApi>();
        // Every test starts from an untrusted process; tests grant later by flipping this flag.
        m_accessibility->trusted = false;
        m_hotkeys = std::make_unique<FakeHotkeyWatching>();
        m_scheduler = std::make_unique<FakeScheduler>();
        m_settingsProgram = std::make_unique<FakeAccessibilitySettings>();
        // The coordinator is given references to the fakes, so they must outlive it; see the
        // declaration order of the members below.
        m_coordinator = std::make_unique<AccessibilityPermissionCoordinator>(*m_accessibility, *m_settings, *m_hotkeys,
                                                                             *m_scheduler, *m_settingsProgram);
    }

    // Covers the start rule: a grant seen by a periodic tick starts the hotkeys only when the
    // setting is on and they are not already running, so the first row expects one start and the
    // other two expect none.
    void aTickThatSeesTheGrantStartsTheHotkeysOnlyWhenEnabledAndStopped_data()
    {
        QTest::addColumn<bool>("hotkeyEnabled");
        QTest::addColumn<bool>("alreadyRunning");
        QTest::addColumn<int>("expectedStarts");
        QTest::newRow("enabled, stopped") << true << false << 1;
        QTest::newRow("enabled, running") << true << true << 0;
        QTest::newRow("disabled") << false << false << 0;
    }
    void aTickThatSeesTheGrantStartsTheHotkeysOnlyWhenEnabledAndStopped()
    {
        QFETCH(bool, hotkeyEnabled);
        QFETCH(bool, alreadyRunning);
        QFETCH(int, expectedStarts);
        m_settings->setHotkeyEnabled(hotkeyEnabled);
        m_hotkeys->running = alreadyRunning;
        // Built after the setting and running state are set, so its ticks see the row's
        // configuration from the first one.
        AccessibilityPermissionViewModel viewModel(*m_coordinator, *m_scheduler);
        QSignalSpy granted(&viewModel, &AccessibilityPermissionViewModel::isGrantedChanged);

        // Two seconds of ticks with no grant must leave the view model reporting not granted.
        m_scheduler->advance(2s);
        QVERIFY(!viewModel.isGranted());
        m_accessibility->trusted = true;
        // One more second lets a tick see the grant; the spy must then have counted exactly one
        // change.
        m_scheduler->advance(1s);

        QVERIFY(viewModel.isGranted());
        QCOMPARE(granted.count(), 1);
        QCOMPARE(m_hotkeys->starts, expectedStarts);
        // Once granted, the ticks stop asking.
        m_hotkeys->running = false;
        // Snapshot of the trust queries so far; five more seconds of time must add none.
        const qsizetype queries = m_accessibility->trustQueries.size();
        m_scheduler->advance(5s);
        QCOMPARE(m_accessibility->trustQueries.size(), queries);
        QCOMPARE(m_hotkeys->starts, expectedStarts);
    }

    // Checks the fallback: after the prompt, the system settings open only if no grant has arrived
    // by about 0.35 s.
    void grantPermissionPromptsAndFallsBackToTheSettings_data()
    {
        QTest::addColumn<bool>("answeredInTime");
        QTest::newRow("prompt answered within 0.35 s") << true;
        QTest::newRow("prompt not answered") << false;
    }
    void grantPermissionPromptsAndFallsBackToTheSettings()
    {
        QFETCH(bool, answeredInTime);
        AccessibilityPermissionViewModel viewModel(*m_coordinator, *m_scheduler);

        viewModel.grantPermission();
        QVERIFY(m_settings->hasPromptedAccessibility());
        // The last trust query must carry true, the flag that asks for the system prompt.
        QCOMPARE(m_accessibility->trustQueries.last(), true);
        // Flipping trust at 300 ms, before the 0.35 s check, counts as answering in time; the next
        // 100 ms carries the clock to 400 ms, past that check.
        m_scheduler->advance(300ms);
        m_accessibility->trusted = answeredInTime;
        m_scheduler->advance(100ms);
        QCOMPARE(m_settingsProgram->openings, answeredInTime ? 0 : 1);
    }

    // A grant first seen by the check that follows a prompt marks the model granted but leaves the
    // hotkeys alone until done is pressed, even across later ticks.
    void aGrantSeenByTheCheckAfterThePromptWaitsForDone()
    {
        m_settings->setHotkeyEnabled(true);
        AccessibilityPermissionViewModel viewModel(*m_coordinator, *m_scheduler);
        m_scheduler->advance(400ms);
        viewModel.grantPermission();
        // The tick at one second still sees no grant; it arrives before the check a second after the prompt.
        m_scheduler->advance(700ms);
        QVERIFY(!viewModel.isGranted());
        m_accessibility->trusted = true;
        // Clock goes from 1.1 s to 1.4 s, reaching the check a second after the 400 ms prompt
        // while trust is now true.
        m_scheduler->advance(300ms);

        QVERIFY(viewModel.isGranted());
        // Three more seconds of ticks still start nothing, since the grant has already been seen.
        m_scheduler->advance(3s);
        QCOMPARE(m_hotkeys->starts, 0);

        QSignalSpy dismissed(&viewModel, &AccessibilityPermissionViewModel::dismissRequested);
        // Here done() is what starts the hotkeys, and it also asks the view to dismiss itself.
        viewModel.done();
        QCOMPARE(m_hotkeys->starts, 1);
        QCOMPARE(dismissed.count(), 1);
    }

    // checkAgain queries at once without prompting, so the prompted flag stays unset; once trust
    // is true it starts the hotkeys immediately because the hotkey setting is on.
    void checkAgainStartsTheHotkeysWhenItSeesTheGrant()
    {
        m_settings->setHotkeyEnabled(true);
        AccessibilityPermissionViewModel viewModel(*m_coordinator, *m_scheduler);
        viewModel.checkAgain();
        QVERIFY(!viewModel.isGranted());
        QCOMPARE(m_hotkeys->starts, 0);
        QVERIFY(!m_settings->hasPromptedAccessibility());

        m_accessibility->trusted = true;
        viewModel.checkAgain();
        QVERIFY(viewModel.isGranted());
        QCOMPARE(m_hotkeys->starts, 1);
    }

    // Opening the settings counts as having prompted, just as grantPermission does.
    void openSettingsRecordsThePrompt()
    {
        AccessibilityPermissionViewModel viewModel(*m_coordinator, *m_scheduler);
        viewModel.openSettings();
        QVERIFY(m_settings->hasPromptedAccessibility());
        QCOMPARE(m_settingsProgram->openings, 1);
    }

private:
    std::unique_ptr<FakePreferenceStore> m_store;
    std::unique_ptr<KavelSettings> m_settings;
    std::unique_ptr<FakeAccessibilityApi> m_accessibility;
    std::unique_ptr<FakeHotkeyWatching> m_hotkeys;
    std::unique_ptr<FakeScheduler> m_scheduler;
    std::unique_ptr<FakeAccessibilitySettings> m_settingsProgram;
    // Declared last so it is destroyed first: members are destroyed in reverse order of
    // declaration, and the coordinator was given every fake above it.
    std::unique_ptr<AccessibilityPermissionCoordinator> m_coordinator;
};

// Runs the tests under a core application without a GUI, which is enough for signals and
// QSignalSpy.
QTEST_GUILESS_MAIN(AccessibilityPermissionTest)
#include "AccessibilityPermissionTest.moc"
