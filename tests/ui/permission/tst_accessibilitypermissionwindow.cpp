/*
 * Tests the accessibility permission window by building a fresh coordinator and window in init()
 * over fake accessibility, settings, hotkey, scheduler, settings-program and app-shell objects.
 * Each test clicks the window's buttons and then checks what the fakes and the settings recorded.
 * Time moves only when a test advances the fake scheduler, so a change in the fake's trust flag
 * shows up in the window only after such an advance.
 */
#include "core/accessibility/AccessibilityPermissionCoordinator.h"
#include "core/settings/KavelSettings.h"
#include "ui/permission/AccessibilityPermissionWindow.h"

#include "FakeAccessibilityApi.h"
#include "FakeAccessibilitySettings.h"
#include "FakeAppShell.h"
#include "FakeHotkeyWatching.h"
#include "FakePreferenceStore.h"
#include "FakeScheduler.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;
using namespace std::chrono_literals;

namespace {

// Returns the first push button below the window whose text matches exactly, or null. Most callers
// use the result without checking it, so they depend on the button existing under that exact
// label.
QPushButton *button(QWidget *window, const QString &text)
{
    for (QPushButton *candidate : window->findChildren<QPushButton *>()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    return nullptr;
}

// Only labels visible relative to the window count, so text held by a label that is present but
// hidden does not match.
bool showsText(QWidget *window, const QString &text)
{
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisibleTo(window)) {
            return true;
        }
    }
    return false;
}

} // namespace

class TestAccessibilityPermissionWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test. The store and settings are rebuilt so hasPromptedAccessibility
    // starts false. The fakes are plain members that live across tests, so their flags and
    // counters are reset by hand here.
    void init()
    {
        m_store = std::make_unique<FakePreferenceStore>();
        m_settings = std::make_unique<KavelSettings>(*m_store, [] { return Language(Language::english); });
        m_accessibility.trusted = false;
        m_settingsProgram.installed = true;
        m_settingsProgram.openings = 0;
        m_appShell.activations = 0;
        // The coordinator is built after the fakes are reset and takes references to them. The
        // window takes a reference to the coordinator, so it must be built after it.
        m_coordinator = std::make_unique<AccessibilityPermissionCoordinator>(m_accessibility, *m_settings, m_hotkeys,
                                                                             m_scheduler, m_settingsProgram);
        m_window = std::make_unique<AccessibilityPermissionWindow>(*m_coordinator, m_scheduler, m_appShell);
    }
    // The window is destroyed before the coordinator it was given a reference to.
    void cleanup()
    {
        m_window.reset();
        m_coordinator.reset();
    }

    void aSecondShowRaisesTheSameWindow()
    {
        m_window->show();
        QWidget *first = m_window->window();
        QVERIFY(first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("Kavel — Accessibility Permission"));
        m_window->show();
        QCOMPARE(m_window->window(), first);
        // Both show() calls activate the app, even though the second call only raises the window
        // that is already open.
        QCOMPARE(m_appShell.activations, 2);

        // Once closed, the next show starts afresh.
        first->close();
        m_window->show();
        QVERIFY(m_window->window() != first);
        QVERIFY(m_window->window()->isVisible());
    }

    void skipForNowRecordsThePromptAndCloses()
    {
        m_window->show();
        QWidget *window = m_window->window();
        QVERIFY(!m_settings->hasPromptedAccessibility());
        // Skipping must mark the prompt as shown and close the window without starting any hotkey
        // watching.
        QTest::mouseClick(button(window, QStringLiteral("Skip for Now")), Qt::LeftButton);
        QVERIFY(m_settings->hasPromptedAccessibility());
        QVERIFY(!window->isVisible());
        QCOMPARE(m_hotkeys.starts, 0);
    }

    void theStatusTurnsGreenWhenTheGrantIsSeen()
    {
        m_window->show();
        QWidget *window = m_window->window();
        QVERIFY(showsText(window, QStringLiteral("Permission not granted")));
        QVERIFY(button(window, QStringLiteral("Grant Permission"))->isVisible());
        QVERIFY(!button(window, QStringLiteral("Done"))->isVisible());

        // The fake now reports trust, but the window sees this only after the scheduler runs what
        // is due within the next second.
        m_accessibility.trusted = true;
        m_scheduler.advance(1s);
        QVERIFY(showsText(window, QStringLiteral("Permission granted")));
        QVERIFY(!button(window, QStringLiteral("Grant Permission"))->isVisible());
        // After the grant, Done becomes the default button and Grant Permission is hidden.
        QVERIFY(button(window, QStringLiteral("Done"))->isDefault());
        QTest::mouseClick(button(window, QStringLiteral("Done")), Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QVERIFY(m_settings->hasPromptedAccessibility());
    }

    // One row has a settings program installed and one has none, so the test covers both button
    // states.
    void openSettingsOnlyWithASettingsProgram_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed") << true;
        QTest::newRow("none") << false;
    }
    void openSettingsOnlyWithASettingsProgram()
    {
        QFETCH(bool, installed);
        m_settingsProgram.installed = installed;
        m_window->show();
        QWidget *window = m_window->window();
        QPushButton *open = button(window, QStringLiteral("Open Accessibility Settings"));
        QVERIFY(open);
        // The open button always exists, and only its visibility follows the fake's installed
        // flag. The text hint beside it is shown in both cases.
        QCOMPARE(open->isVisible(), installed);
        QVERIFY(showsText(
            window, QStringLiteral("Or switch on assistive technologies in your desktop's accessibility settings")));
        if (installed) {
            // Opening the settings program counts as having prompted, just as Skip and Done do.
            QTest::mouseClick(open, Qt::LeftButton);
            QCOMPARE(m_settingsProgram.openings, 1);
            QVERIFY(m_settings->hasPromptedAccessibility());
        }
    }

private:
    // Held by pointer so init() can rebuild the store for each test. m_settings is constructed
    // from *m_store, so it must be declared after it.
    std::unique_ptr<FakePreferenceStore> m_store;
    std::unique_ptr<KavelSettings> m_settings;
    FakeAccessibilityApi m_accessibility;
    FakeHotkeyWatching m_hotkeys;
    FakeScheduler m_scheduler;
    FakeAccessibilitySettings m_settingsProgram;
    FakeAppShell m_appShell;
    // Rebuilt in init() and reset in cleanup(), in reverse order of construction.
    std::unique_ptr<AccessibilityPermissionCoordinator> m_coordinator;
    std::unique_ptr<AccessibilityPermissionWindow> m_window;
};

QTEST_MAIN(TestAccessibilityPermissionWindow)
#include "tst_accessibilitypermissionwindow.moc"
