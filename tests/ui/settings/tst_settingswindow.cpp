/*
 * Tests the settings window and the widgets inside it. Most tests build a SettingsView from
 * SettingsFixture's fake store, login items, key monitor, hotkey manager, clipboard monitor,
 * server and scheduler, find widgets by their visible text or accessible name, click or type, and
 * then read back the store or the fakes. The usage tests instead wire an AccountUsageViewModel and
 * a SharedAccountUsageSection to their own fake service and scheduler, so answers arrive only when
 * the scheduler is advanced. The last test shows a real SettingsWindow under a scaled application
 * font.
 */
#include "../SettingsEnvironmentFixture.h"

#include "FakeAppShell.h"
#include "FakeAuthState.h"

#include "core/settings/SettingsKeys.h"
#include "core/usage/AccountUsageDisplayFormatter.h"
#include "core/usage/AccountUsageViewModel.h"
#include "ui/account/AccountAuthView.h"
#include "ui/settings/HotkeyRecorderView.h"
#include "ui/settings/SettingsText.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/settings/SharedAccountUsageSection.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Builds a usage summary against a fixed $5.00 allowance, which is 5,000,000 micro-dollars, and
// derives the remaining amount from the used amount. For example, used 1,200,000 gives remaining
// 3,800,000, which is shown as "$3.80". The percent is passed separately, so tests can give values
// such as 150 or -5 that do not follow from the used amount.
AccountUsageSummary summary(qint64 windowDays, qint64 used, double percent, bool blocked,
                            std::optional<QDateTime> next = std::nullopt)
{
    AccountUsageSummary usage;
    usage.windowDays = windowDays;
    usage.monthlyAllowanceUsdMicros = 5'000'000;
    usage.usedUsdMicros = used;
    usage.remainingUsdMicros = 5'000'000 - used;
    usage.percentConsumed = percent;
    usage.isHardBlocked = blocked;
    usage.nextAvailableAt = std::move(next);
    return usage;
}

// Wraps a summary in a service response with a fixed username, as the fake usage service returns
// it.
AccountUsageResponse answer(const AccountUsageSummary &usage)
{
    AccountUsageResponse response;
    response.user.username = u"ann"_s;
    response.usage = usage;
    return response;
}

struct SettingsFixture : SettingsEnvironmentFixture
{
    std::unique_ptr<SettingsView> view;

    // The no-argument form uses the fixture's own launch-at-login manager. The overload lets a
    // test pass a manager built with different availability.
    SettingsView &build() { return build(launchAtLogin); }
    SettingsView &build(LaunchAtLoginManager &launch)
    {
        // Building again replaces the previous view, so the new view reads the store as it is now.
        // switchesStartAndStopTheWatchers relies on this.
        view = std::make_unique<SettingsView>(environment(launch));
        return *view;
    }
    QWidget *tab(SettingsView::Tab tab) const { return view->tabContent(tab); }
    // Sends one local key press through the fake key monitor and returns pressLocal's result. The
    // tests read true as the recording recorder accepting the press and false as it refusing it.
    bool press(quint16 keyCode, quint64 modifiers) { return keys.pressLocal({ keyCode, modifiers, false, 1.0 }); }
};

// Returns the first descendant of type T whose text matches exactly, or null.
template<typename T> T *withText(QWidget *root, const QString &text)
{
    for (T *widget : root->findChildren<T *>()) {
        if (widget->text() == text) {
            return widget;
        }
    }
    return nullptr;
}

// Recorders are found by accessible name, because the same recorder type is used for every
// shortcut row.
HotkeyRecorderView *recorderNamed(QWidget *root, const QString &title)
{
    for (auto *recorder : root->findChildren<HotkeyRecorderView *>()) {
        if (recorder->accessibleName() == title) {
            return recorder;
        }
    }
    return nullptr;
}

// The texts a user would read now: labels not hidden by their page or section.
QStringList visibleTexts(QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root) && !label->text().isEmpty()) {
            texts.append(label->text());
        }
    }
    return texts;
}

// A fixed UTC instant, so the formatted unblock date is the same on every run.
const QDateTime kUnblock = QDateTime(QDate(2026, 3, 4), QTime(5, 6), Qt::UTC);

} // namespace

// QTest data columns need the type registered with the meta-type system.
Q_DECLARE_METATYPE(kavel::AccountUsageSummary)

class TestSettingsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fixes the default locale to US English, so money and date strings match the expected
    // literals on any machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Each row picks a language in one picker, the native one when native is true and the target
    // one otherwise, then gives the pair expected afterwards. When the choice equals the other
    // picker's value, that picker moves: to EN in rows one and three, and to SV, the old target,
    // in row two. With no clash, the other picker keeps its value.
    void languagePickersKeepThePairApart_data()
    {
        QTest::addColumn<bool>("native");
        QTest::addColumn<QString>("startNative");
        QTest::addColumn<QString>("startTarget");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expectedNative");
        QTest::addColumn<QString>("expectedTarget");
        QTest::newRow("native Swedish moves the target to English")
            << true << u"EN"_s << u"SV"_s << u"SV"_s << u"SV"_s << u"EN"_s;
        QTest::newRow("target English moves native to Swedish")
            << false << u"EN"_s << u"SV"_s << u"EN"_s << u"SV"_s << u"EN"_s;
        QTest::newRow("native German moves the target to English")
            << true << u"FR"_s << u"DE"_s << u"DE"_s << u"DE"_s << u"EN"_s;
        QTest::newRow("no clash") << false << u"FR"_s << u"DE"_s << u"ZH"_s << u"FR"_s << u"ZH"_s;
    }
    void languagePickersKeepThePairApart()
    {
        QFETCH(bool, native);
        QFETCH(QString, startNative);
        QFETCH(QString, startTarget);
        QFETCH(QString, chosen);
        QFETCH(QString, expectedNative);
        QFETCH(QString, expectedTarget);
        SettingsFixture f;
        f.store.setString(SettingsKeys::nativeLanguage, startNative);
        f.store.setString(SettingsKeys::targetLanguage, startTarget);
        f.build();
        // The general tab is expected to hold exactly two combo boxes, native first and then
        // target, so the indexes below depend on that order.
        const QList<QComboBox *> pickers = f.tab(SettingsView::general)->findChildren<QComboBox *>();
        QCOMPARE(pickers.size(), 2);
        QCOMPARE(pickers[0]->currentData().toString(), startNative);
        QCOMPARE(pickers[1]->currentData().toString(), startTarget);

        QComboBox *picker = pickers[native ? 0 : 1];
        // Selecting by item data is enough to write the store and update the other picker. No
        // separate apply step is needed.
        picker->setCurrentIndex(picker->findData(chosen));

        // The store and both pickers must agree after the change.
        QCOMPARE(f.store.raw(SettingsKeys::nativeLanguage).toString(), expectedNative);
        QCOMPARE(f.store.raw(SettingsKeys::targetLanguage).toString(), expectedTarget);
        QCOMPARE(pickers[0]->currentData().toString(), expectedNative);
        QCOMPARE(pickers[1]->currentData().toString(), expectedTarget);
    }

    void historyAndAutoTranslateAreWritten()
    {
        SettingsFixture f;
        f.build();
        QWidget *general = f.tab(SettingsView::general);
        auto *history = withText<QCheckBox>(general, u"Save translation history"_s);
        auto *autoTranslate = withText<QCheckBox>(general, u"Auto-translate on capture"_s);
        QVERIFY(history && autoTranslate);
        QVERIFY(history->isChecked());
        QVERIFY(autoTranslate->isChecked());

        // Both boxes start checked, so one click each writes false. A second click on
        // auto-translate writes true again.
        history->click();
        autoTranslate->click();
        QCOMPARE(f.store.raw(SettingsKeys::translationHistoryEnabled), QVariant(false));
        QCOMPARE(f.store.raw(SettingsKeys::autoTranslateOnCapture), QVariant(false));
        autoTranslate->click();
        QCOMPARE(f.store.raw(SettingsKeys::autoTranslateOnCapture), QVariant(true));
    }

    void launchAtLoginFailureShowsInRedAndTheToggleReturns()
    {
        SettingsFixture f;
        // Makes the fake fail when asked to register the login item, with this exact message.
        f.loginItems.registerFailure = u"Could not write /x: disk full"_s;
        f.build();
        QWidget *general = f.tab(SettingsView::general);
        auto *toggle = withText<QCheckBox>(general, u"Launch at Login"_s);
        QVERIFY(toggle);

        toggle->click();

        // A failed enable puts the checkbox back to unchecked instead of leaving it showing a
        // state that did not take effect.
        QVERIFY(!toggle->isChecked());
        auto *message = withText<QLabel>(general, u"Failed to enable launch at login: Could not write /x: disk full"_s);
        QVERIFY(message);
        QVERIFY(message->isVisibleTo(general));
        // The failure message is painted in the shared error color.
        QCOMPARE(message->palette().color(QPalette::WindowText), SettingsText::errorColor(message));

        // With the failure cleared, the next click succeeds, hides the message and leaves the
        // login item enabled.
        f.loginItems.registerFailure.reset();
        toggle->click();
        QVERIFY(toggle->isChecked());
        QVERIFY(!message->isVisibleTo(general));
        QCOMPARE(f.loginItems.status(), LoginItems::Status::enabled);
    }

    void launchAtLoginIsAbsentInADevelopmentBuild()
    {
        SettingsFixture f;
        // A manager built with false in place of the fixture's own means the general tab shows no
        // launch-at-login checkbox at all.
        LaunchAtLoginManager unavailable(f.loginItems, false);
        f.build(unavailable);
        QCOMPARE(withText<QCheckBox>(f.tab(SettingsView::general), u"Launch at Login"_s), nullptr);
    }

    void switchesStartAndStopTheWatchers()
    {
        SettingsFixture f;
        f.build();
        QWidget *hotkeys = f.tab(SettingsView::hotkey);
        auto *hotkey = withText<QCheckBox>(hotkeys, u"Enable global hotkey"_s);
        auto *clipboard = withText<QCheckBox>(hotkeys, u"Enable clipboard monitoring"_s);
        QVERIFY(hotkey && clipboard);
        QVERIFY(hotkey->isChecked());
        // The first build is only checked for the hotkey default. Clipboard monitoring is switched
        // off in the store and the view rebuilt, so the test starts from a known unchecked box.
        f.store.setBoolean(SettingsKeys::clipboardMonitoringEnabled, false);
        f.build();
        hotkeys = f.tab(SettingsView::hotkey);
        hotkey = withText<QCheckBox>(hotkeys, u"Enable global hotkey"_s);
        clipboard = withText<QCheckBox>(hotkeys, u"Enable clipboard monitoring"_s);
        QVERIFY(!clipboard->isChecked());

        // Each toggle both starts or stops the matching watcher and writes the matching key to the
        // store.
        hotkey->click();
        QVERIFY(!f.hotkeyManager.isRunning());
        QCOMPARE(f.store.raw(SettingsKeys::hotkeyEnabled), QVariant(false));
        hotkey->click();
        QVERIFY(f.hotkeyManager.isRunning());

        clipboard->click();
        QVERIFY(f.clipboardMonitor.isMonitoring());
        QCOMPARE(f.store.raw(SettingsKeys::clipboardMonitoringEnabled), QVariant(true));
        clipboard->click();
        QVERIFY(!f.clipboardMonitor.isMonitoring());
    }

    void globalShortcutsRefuseEachOther()
    {
        SettingsFixture f;
        f.build();
        QWidget *hotkeys = f.tab(SettingsView::hotkey);
        HotkeyRecorderView *verify = recorderNamed(hotkeys, u"Verify shortcut"_s);
        HotkeyRecorderView *translate = recorderNamed(hotkeys, u"Translate shortcut"_s);
        QVERIFY(verify && translate);

        // While the translate row records, the combination held by the verify shortcut is refused,
        // and the recorder stays in recording until cancelled.
        translate->recorder().startRecording();
        QVERIFY(!f.press(2, ModifierFlag::command)); // the verify shortcut
        QVERIFY(translate->recorder().isRecording());
        translate->recorder().cancel();

        const HotkeyConfig altK { 40, ModifierFlag::option };
        verify->recorder().startRecording();
        QVERIFY(f.press(altK.keyCode, altK.modifierFlagsRawValue));
        // Saving stores the new verify shortcut and also hands it to the running hotkey manager.
        verify->recorder().save();
        QCOMPARE(f.settings.currentHotkey(), altK);
        QCOMPARE(f.hotkeyManager.verifyConfig(), altK);

        // The translate row now refuses the new verify shortcut, and no longer the old one.
        translate->recorder().startRecording();
        QVERIFY(!f.press(altK.keyCode, altK.modifierFlagsRawValue));
        QVERIFY(f.press(2, ModifierFlag::command));
        // The old verify combination is now free and is recorded as given.
        QCOMPARE(translate->recorder().recordedConfig(), std::optional(HotkeyConfig { 2, ModifierFlag::command }));
    }

    // The swap-languages row accepts the same combination as the global verify hotkey, and both
    // settings then hold it.
    void panelShortcutMayEqualAGlobalHotkey()
    {
        SettingsFixture f;
        f.build();
        HotkeyRecorderView *swap = recorderNamed(f.tab(SettingsView::hotkey), u"Swap languages"_s);
        QVERIFY(swap);
        swap->recorder().startRecording();
        QVERIFY(f.press(2, ModifierFlag::command));
        swap->recorder().save();
        QCOMPARE(f.settings.swapLanguagesShortcut(), HotkeyConfig::defaultVerifyHotkey);
        QCOMPARE(f.settings.currentHotkey(), HotkeyConfig::defaultVerifyHotkey);
    }

    void recorderDestroyedWhileRecordingLeavesNoObserver()
    {
        SettingsFixture f;
        f.build();
        // Starting a recording installs one local key monitor. Destroying the whole view while it
        // is still recording must remove that monitor.
        recorderNamed(f.tab(SettingsView::hotkey), u"Recapture text"_s)->recorder().startRecording();
        QCOMPARE(f.keys.localMonitorCount(), 1);
        f.view.reset();
        QCOMPARE(f.keys.localMonitorCount(), 0);
    }

    void recorderShowsItsThreeStates()
    {
        SettingsFixture f;
        f.build();
        HotkeyRecorderView *verify = recorderNamed(f.tab(SettingsView::hotkey), u"Verify shortcut"_s);
        // Lists the texts of the recorder's buttons that are visible relative to it, in child
        // order.
        const auto buttons = [verify] {
            QStringList shown;
            for (auto *button : verify->findChildren<QPushButton *>()) {
                if (button->isVisibleTo(verify)) {
                    shown.append(button->text());
                }
            }
            return shown;
        };
        // The recorder moves from idle to recording, then to recorded after a press, and back to
        // idle on cancel. Each state shows its own buttons.
        QCOMPARE(buttons(), QStringList { u"Record New Shortcut"_s });
        verify->recorder().startRecording();
        QCOMPARE(buttons(), QStringList { u"Cancel"_s });
        QVERIFY(visibleTexts(verify).contains(u"Press your desired shortcut..."_s));
        f.press(40, ModifierFlag::option);
        QCOMPARE(buttons(), QStringList({ u"Cancel"_s, u"Save"_s }));
        verify->recorder().cancel();
        QCOMPARE(buttons(), QStringList { u"Record New Shortcut"_s });
    }

    void accountTabFollowsTheAccountState()
    {
        SettingsFixture f;
        // Starting a session restore before building the view makes the account tab show its
        // restoring text.
        f.startRestoring();
        f.build();
        QWidget *account = f.tab(SettingsView::account);
        QVERIFY(visibleTexts(account).contains(u"Restoring your Tornic session…"_s));

        // Advancing 30 seconds lets the restore finish. The logout route is answered before Sign
        // Out is clicked, so the sign-out request gets a response.
        f.scheduler.advance(30s);
        f.server.on(backendLogout, 204, {});
        QVERIFY(f.manager->currentUser());
        QStringList texts = visibleTexts(account);
        QVERIFY(texts.contains(u"gina"_s));
        QVERIFY(texts.contains(u"g@x.y"_s));
        QVERIFY(!texts.contains(u"Sign in to view your remaining shared credits, rolling-window usage, and current "
                                u"limit status."_s));
        // While signed in, the sign-in view is hidden and the usage sign-in hint is absent.
        QVERIFY(!account->findChild<AccountAuthView *>()->isVisibleTo(account));

        withText<QPushButton>(account, u"Sign Out"_s)->click();
        // Lets the sign-out finish before the account state and texts are checked.
        f.finishWaits();
        QVERIFY(!f.manager->currentUser());
        texts = visibleTexts(account);
        QVERIFY(texts.contains(
            u"Sign in to restore your Tornic session and use shared backend credits on this computer."_s));
        QVERIFY(texts.contains(
            u"Sign in to view your remaining shared credits, rolling-window usage, and current limit status."_s));
        QVERIFY(!texts.contains(u"gina"_s));
        // The sign-in view is there for the signed-out account only.
        auto *signIn = account->findChild<AccountAuthView *>();
        QVERIFY(signIn && signIn->isVisibleTo(account));
    }

    void switchAccountSignsOutToo()
    {
        SettingsFixture f;
        f.signInForDevelopment();
        f.build();
        // Switch Account is expected to sign out, so the logout route must be answered here as
        // well.
        f.server.on(backendLogout, 204, {});
        withText<QPushButton>(f.tab(SettingsView::account), u"Switch Account"_s)->click();
        f.finishWaits();
        QVERIFY(!f.manager->isAuthenticated());
    }

    // Each row gives a summary, texts that must be visible, the progress value and whether the bar
    // is red. The bar appears to be the percent times ten, held within 0 to 1000: 24 gives 240,
    // 150 gives 1000 and -5 gives 0. Rows with an empty list check only the bar and the blocked
    // label.
    void usageFigures_data()
    {
        QTest::addColumn<AccountUsageSummary>("usage");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("bar");
        QTest::addColumn<bool>("red");
        const QString shared = u"Every billable translation, verification, and learn request on phone, tablet, and "
                               u"computer counts against the same shared 30-day quota."_s;
        const QString exhausted = u"This account has used all shared translation credits for the last 30 days."_s;
        QTest::newRow("active") << summary(30, 1'200'000, 24, false)
                                << QStringList { shared,
                                                 u"$3.80"_s,
                                                 u"$1.20"_s,
                                                 u"$5.00"_s,
                                                 u"30 days"_s,
                                                 u"Active"_s,
                                                 u"Used $1.20 of $5.00 over the last 30 days."_s }
                                << 240 << false;
        QTest::newRow("blocked without a date")
            << summary(30, 5'000'000, 100, true)
            << QStringList { exhausted, u"Limit reached"_s,
                             u"Translations will resume once older usage leaves the rolling window."_s }
            << 1000 << true;
        // The expected date uses the same formatter and the default locale set in initTestCase.
        const QString date = AccountUsageDisplayFormatter::dateTimeString(kUnblock, QLocale());
        QTest::newRow("blocked with a date")
            << summary(30, 5'000'000, 100, true, kUnblock)
            << QStringList { exhausted, u"Limit reached until "_s + date, u"Translations unblock at "_s + date + u'.' }
            << 1000 << true;
        QTest::newRow("7-day window") << summary(7, 1'000'000, 20, false)
                                      << QStringList { shared, u"7 days"_s,
                                                       u"Used $1.00 of $5.00 over the last 7 days."_s }
                                      << 200 << false;
        QTest::newRow("150 percent") << summary(30, 5'000'000, 150, false) << QStringList {} << 1000 << false;
        QTest::newRow("-5 percent") << summary(30, 0, -5, false) << QStringList {} << 0 << false;
    }
    void usageFigures()
    {
        QFETCH(AccountUsageSummary, usage);
        QFETCH(QStringList, expected);
        QFETCH(int, bar);
        QFETCH(bool, red);
        // The section is wired to its own fake service and scheduler, without the fixture or a
        // settings view.
        FakeScheduler scheduler;
        FakeUsageService service(scheduler);
        FakeAuthState auth;
        AccountUsageViewModel model(service);
        SharedAccountUsageSection section(model);
        service.answers = { answer(usage) };

        model.refresh(auth);
        // The answer is delivered only when the scheduler advances.
        scheduler.advance(1s);

        const QStringList texts = visibleTexts(&section);
        for (const QString &text : expected) {
            QVERIFY2(texts.contains(text), qPrintable(text + u" not in "_s + texts.join(u" | "_s)));
        }
        // A limit-reached label, with or without an end date, must appear exactly when the summary
        // is hard blocked.
        QCOMPARE(texts.contains(u"Limit reached"_s) || texts.join(u' ').contains(u"Limit reached until"_s),
                 usage.isHardBlocked);
        // The last progress bar in the section is taken as the usage bar.
        auto *progress = section.findChildren<QProgressBar *>().last();
        QVERIFY(progress->isVisibleTo(&section));
        QCOMPARE(progress->value(), bar);
        // Red means the bar's highlight color equals the shared error color.
        QCOMPARE(progress->palette().color(QPalette::Highlight) == SettingsText::errorColor(&section), red);
    }

    void usageLoadingErrorAndSignedOut()
    {
        FakeScheduler scheduler;
        FakeUsageService service(scheduler);
        FakeAuthState auth;
        AccountUsageViewModel model(service);
        SharedAccountUsageSection section(model);
        // Before any refresh only the placeholder is shown.
        QCOMPARE(visibleTexts(&section),
                 QStringList { u"Shared usage will appear here after your account session is restored."_s });

        // The fake hands out answers in order: a success for the first refresh and a failure for
        // the second.
        service.answers = { answer(summary(30, 1'000'000, 20, false)),
                            std::unexpected(BackendFailure(AccountUsageServiceError::serviceUnavailable())) };
        model.refresh(auth);
        // Until the scheduler advances, only the loading text is visible.
        QCOMPARE(visibleTexts(&section), QStringList { u"Loading shared usage…"_s });
        scheduler.advance(1s);
        QVERIFY(visibleTexts(&section).contains(u"Active"_s));

        model.refresh(auth);
        scheduler.advance(1s);
        const QStringList texts = visibleTexts(&section);
        // On failure the error message replaces every other visible text, and it is drawn in the
        // error color.
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.first(), BackendFailure(AccountUsageServiceError::serviceUnavailable()).message());
        auto *message = withText<QLabel>(&section, texts.first());
        QCOMPARE(message->palette().color(QPalette::WindowText), SettingsText::errorColor(message));

        auth.authenticated = false;
        // Refreshing while signed out brings back the placeholder at once, with no scheduler
        // advance.
        model.refresh(auth);
        QCOMPARE(visibleTexts(&section),
                 QStringList { u"Shared usage will appear here after your account session is restored."_s });
    }

    // Version and build come from the info map. When either is missing or not text, the view falls
    // back to "Version 1.0 (1)".
    void aboutShowsTheBuildsVersion_data()
    {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<QString>("expected");
        QTest::newRow("version and build")
            << QVariantMap { { u"CFBundleShortVersionString"_s, u"2.3"_s }, { u"CFBundleVersion"_s, u"41"_s } }
            << u"Version 2.3 (41)"_s;
        QTest::newRow("none") << QVariantMap {} << u"Version 1.0 (1)"_s;
        QTest::newRow("not text") << QVariantMap { { u"CFBundleShortVersionString"_s, 2 },
                                                   { u"CFBundleVersion"_s, QVariant() } }
                                  << u"Version 1.0 (1)"_s;
    }
    void aboutShowsTheBuildsVersion()
    {
        QFETCH(QVariantMap, info);
        QFETCH(QString, expected);
        SettingsFixture f;
        f.info = info;
        f.build();
        QWidget *about = f.tab(SettingsView::about);
        QVERIFY(visibleTexts(about).contains(expected));
        QVERIFY(visibleTexts(about).contains(u"Translate and verify text anywhere on your computer with your Tornic "
                                             u"account."_s));
    }

    void windowKeepsItsSizeAndFitsALargerFont_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("normal") << 1.0;
        QTest::newRow("1.25") << 1.25;
    }
    void windowKeepsItsSizeAndFitsALargerFont()
    {
        QFETCH(double, scale);
        // The application font is scaled for the run. The scope guard restores it on every exit,
        // including an early return from a failed QVERIFY, so later tests see the normal font.
        const QFont original = QApplication::font();
        QFont font = original;
        font.setPointSizeF(font.pointSizeF() * scale);
        QApplication::setFont(font);
        const auto restore = qScopeGuard([&original] { QApplication::setFont(original); });
        SettingsFixture f;
        FakeAppShell shell;
        SettingsWindow window(f.environment(), shell);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(window.window()));
        // Only at normal scale must the window be exactly contentSize. A larger font may widen it
        // but never narrow it.
        if (scale == 1.0) {
            QCOMPARE(window.window()->size(), SettingsWindow::contentSize);
        }
        QVERIFY(window.window()->width() >= SettingsWindow::contentSize.width());
        SettingsView *view = window.view();
        // Every tab's content must fit its scroll viewport by width, so nothing is cut off
        // sideways. A failure message names the tab.
        for (int tab = 0; tab < view->count(); ++tab) {
            view->setCurrentIndex(tab);
            auto *scroll = qobject_cast<QScrollArea *>(view->widget(tab));
            QWidget *content = scroll->widget();
            QVERIFY2(content->minimumSizeHint().width() <= scroll->viewport()->width(), qPrintable(view->tabText(tab)));
        }
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
