/*
 * Tests the onboarding window as a series of steps advanced with its primary button: welcome,
 * account, language, shortcut and permission, each tied to the texts the window shows.
 * OnboardingFixture starts with German as the settings language, untrusted accessibility and a
 * hotkey watcher that records its calls; shown() opens the window only when none exists.
 * Completion is checked as a set of effects: stored preference flags, the window going away, the
 * account window closing and the hotkey watcher restarting. Steps past the account step need a
 * signed-in account, so most tests sign in before advancing.
 */
#include "SignInFixture.h"

#include "FakeAccessibilityApi.h"

#include "core/app/LaunchCollaborators.h"
#include "core/settings/KavelSettings.h"
#include "core/settings/SettingsKeys.h"
#include "ui/onboarding/OnboardingWindow.h"

#include <QComboBox>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;
using namespace std::chrono_literals;

namespace {

// Logs "start" and "stop" in call order and tracks running, so tests can require a stop-then-start
// restart on finishing and no calls on closing.
class RecordingHotkeys : public HotkeyWatching
{
public:
    void start() override
    {
        calls.append(QStringLiteral("start"));
        running = true;
    }
    void stop() override
    {
        calls.append(QStringLiteral("stop"));
        running = false;
    }
    bool isRunning() const override { return running; }
    QStringList calls;
    bool running = false;
};

struct OnboardingFixture : SignInFixture
{
    FakePreferenceStore preferences;
    // German comes back from this function, which the language test expects as the initial native
    // language.
    KavelSettings settings { preferences, [] { return Language(Language::german); } };
    FakeAccessibilityApi accessibility;
    RecordingAccountWindow accountWindow;
    RecordingHotkeys hotkeys;
    // Declared after every collaborator it uses, so all of them are constructed first (members
    // initialise in declaration order).
    OnboardingWindow window { { { *manager, settings, accessibility, scheduler }, *signIn, accountWindow, hotkeys } };

    // Accessibility starts untrusted so the permission step first shows "Permission not granted".
    OnboardingFixture() { accessibility.trusted = false; }

    // Shows the window only when none exists, so repeated calls return the same widget instead of
    // reopening it.
    QWidget &shown()
    {
        if (!window.window()) {
            window.show();
        }
        return *window.window();
    }
    // Looked up by object name on every call, since the button text changes per step.
    QAbstractButton *primary() { return button(shown(), QStringLiteral("onboarding_primary_button")); }
    // Clicks the primary button the given number of times; a click on a disabled button does
    // nothing, so unsigned-in advances stop at the account step.
    void advance(int times)
    {
        for (int i = 0; i < times; ++i) {
            QTest::mouseClick(primary(), Qt::LeftButton);
        }
    }
};

} // namespace

class tst_Onboarding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accountStepWaitsForASignInAndMovesOnByItself()
    {
        OnboardingFixture f;
        QCOMPARE(f.shown().windowTitle(), QStringLiteral("Welcome to Kavel"));
        QCOMPARE(f.shown().size(), QSize(520, 520));
        QCOMPARE(f.primary()->text(), QStringLiteral("Get Started"));
        // The welcome step has no Back button.
        QVERIFY(!button(f.shown(), QStringLiteral("Back"))->isVisible());

        f.advance(1);
        QCOMPARE(f.primary()->text(), QStringLiteral("Next"));
        QVERIFY(!f.primary()->isEnabled());
        QVERIFY(button(f.shown(), QStringLiteral("Back"))->isVisible());
        f.advance(1);
        QVERIFY(showsText(f.shown(), QStringLiteral("Sign in with your Tornic account")));

        // Prepares the server's answer, so the click on the development button completes a
        // sign-in; the window then moves on to Language Setup without Next being pressed.
        f.answerDevelopmentSignIn();
        QTest::mouseClick(button(f.shown(), QStringLiteral("auth_development_button")), Qt::LeftButton);
        QVERIFY(f.manager->isAuthenticated());
        QVERIFY(showsText(f.shown(), QStringLiteral("Language Setup")));
        QVERIFY(f.primary()->isEnabled());

        // Back on the account step, the signed-in account lets Next through.
        QTest::mouseClick(button(f.shown(), QStringLiteral("Back")), Qt::LeftButton);
        QVERIFY(f.primary()->isEnabled());
    }

    void languagePickersStoreTheCoupledPair()
    {
        OnboardingFixture f;
        f.signInForDevelopment();
        // Signed in, two clicks pass welcome and account and land on the language step.
        f.advance(2);
        auto *native = f.shown().findChild<QComboBox *>(QStringLiteral("onboarding_native_language"));
        auto *target = f.shown().findChild<QComboBox *>(QStringLiteral("onboarding_target_language"));
        QCOMPARE(native->currentData().toString(), QStringLiteral("DE"));
        QCOMPARE(native->currentText(), Language(Language::german).flag() + QStringLiteral(" Deutsch"));
        QCOMPARE(target->currentData().toString(), QStringLiteral("SV"));

        // Activating the native picker at the target's index picks Swedish, the current target;
        // the pair swaps to SV and EN and the target picker follows.
        native->activated(target->currentIndex());
        QCOMPARE(f.preferences.string(SettingsKeys::nativeLanguage), QStringLiteral("SV"));
        QCOMPARE(f.preferences.string(SettingsKeys::targetLanguage), QStringLiteral("EN"));
        QCOMPARE(target->currentData().toString(), QStringLiteral("EN"));
    }

    void shortcutStepNamesTheCurrentHotkeysInBold()
    {
        OnboardingFixture f;
        f.settings.setCurrentHotkey(HotkeyConfig { 0x11, 0x40000 | 0x20000 });
        f.signInForDevelopment();
        f.advance(3);
        auto *text = f.shown().findChild<QLabel *>(QStringLiteral("onboarding_shortcut_text"));
        QVERIFY(text->isVisible());
        // Only the start of the caption is compared; the full text is printed when it fails.
        QVERIFY2(
            text->text().startsWith(QStringLiteral("Press **Super + Shift + T** to verify your writing, or **Ctrl + "
                                                   "Alt + D** to translate.")),
            qPrintable(text->text()));
        QVERIFY(showsText(f.shown(), QStringLiteral("Translate shortcut: Ctrl + Alt + D (fixed)")));
    }

    void permissionStepFollowsTheTrust()
    {
        OnboardingFixture f;
        f.signInForDevelopment();
        // Four clicks reach the permission step, whose primary button reads Finish.
        f.advance(4);
        QCOMPARE(f.primary()->text(), QStringLiteral("Finish"));
        QVERIFY(showsText(f.shown(), QStringLiteral("Permission not granted")));
        QVERIFY(
            showsText(f.shown(), QStringLiteral("Or switch on assistive technologies in your desktop's accessibility settings")));

        // Grant Permission queries trust with the prompt flag true; the step then rechecks on the
        // scheduler, so at 999 ms it still shows not granted and at 1000 ms it shows granted.
        QTest::mouseClick(button(f.shown(), QStringLiteral("Grant Permission")), Qt::LeftButton);
        QCOMPARE(f.accessibility.trustQueries.last(), true);
        f.accessibility.trusted = true;
        f.scheduler.advance(999ms);
        QVERIFY(showsText(f.shown(), QStringLiteral("Permission not granted")));
        f.scheduler.advance(1ms);
        QVERIFY(showsText(f.shown(), QStringLiteral("Permission granted")));
        QVERIFY(!button(f.shown(), QStringLiteral("Check Again"))->isVisible());

        // Reopened after closing, the window starts again at welcome, so Get Started plus three
        // clicks reach the permission step; Check Again rechecks at once.
        f.accessibility.trusted = false;
        f.window.close();
        f.window.show();
        QTest::mouseClick(button(f.shown(), QStringLiteral("Get Started")), Qt::LeftButton);
        f.advance(3);
        QVERIFY(showsText(f.shown(), QStringLiteral("Permission not granted")));
        f.accessibility.trusted = true;
        QTest::mouseClick(button(f.shown(), QStringLiteral("Check Again")), Qt::LeftButton);
        QVERIFY(showsText(f.shown(), QStringLiteral("Permission granted")));
    }

    void finishNeedsAnAccountThenCompletesTheOnboarding()
    {
        OnboardingFixture f;
        f.signInForDevelopment();
        f.advance(4);
        QPointer<QWidget> window = &f.shown();

        // Signed out on the last step, Finish must do nothing: the window stays, no completion
        // flag is stored and the hotkeys are untouched.
        start(f.manager->logout());
        f.finishWaits();
        QVERIFY(!f.manager->isAuthenticated());
        QTest::mouseClick(f.primary(), Qt::LeftButton);
        QVERIFY(window->isVisible());
        QVERIFY(!f.preferences.contains(SettingsKeys::hasCompletedOnboarding));
        QVERIFY(f.hotkeys.calls.isEmpty());

        // After signing in again, Finish stores the three flags, drops the window, closes the
        // account window once and restarts the hotkeys.
        f.signInForDevelopment();
        QTest::mouseClick(f.primary(), Qt::LeftButton);
        QCOMPARE(f.preferences.boolean(SettingsKeys::hasCompletedOnboarding), true);
        QCOMPARE(f.preferences.boolean(SettingsKeys::hasPromptedAccessibility), true);
        QCOMPARE(f.preferences.boolean(SettingsKeys::hotkeyEnabled), true);
        QVERIFY(!f.window.window());
        // Polled, because the widget may be destroyed only once the event loop runs.
        QTRY_VERIFY(!window);
        QCOMPARE(f.accountWindow.closed, 1);
        QCOMPARE(f.hotkeys.calls, (QStringList { QStringLiteral("stop"), QStringLiteral("start") }));
    }

    void closingWithTheWindowButtonFinishesNothing()
    {
        OnboardingFixture f;
        f.signInForDevelopment();
        // A second show() while the window exists keeps the same widget.
        QWidget *first = &f.shown();
        f.window.show();
        QCOMPARE(f.window.window(), first);

        // Closing through the widget itself stores nothing and leaves the hotkeys alone.
        first->close();
        QVERIFY(!f.preferences.contains(SettingsKeys::hasCompletedOnboarding));
        QVERIFY(!f.preferences.contains(SettingsKeys::hotkeyEnabled));
        QVERIFY(f.hotkeys.calls.isEmpty());
    }
};

QTEST_MAIN(tst_Onboarding)
#include "tst_Onboarding.moc"
