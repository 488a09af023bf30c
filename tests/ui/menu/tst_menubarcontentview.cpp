/*
 * Tests the menu bar content view by building it over recording fakes, then checking which
 * top-level items are visible, what triggering them does, and how the menu follows account and
 * settings changes. MenuFixture owns the settings store, login items, a recording panel and three
 * recording windows. build() must run before action() or submenu(), because both read the view.
 * Inside build() the launch-at-login manager and coordinator are created first, then the state,
 * then the view, since each is dereferenced into the next constructor. Triggered actions are
 * observed through the fakes' lists and counters.
 */
#include "../AccountStateFixture.h"

#include "FakeLoginItems.h"

#include "core/account/AccountSessionPresenting.h"
#include "core/account/MacAuthSessionCoordinator.h"
#include "core/app/LaunchAtLoginManager.h"
#include "core/app/LaunchCollaborators.h"
#include "core/menu/MenuBarState.h"
#include "core/panel/PanelManaging.h"
#include "core/settings/KavelSettings.h"
#include "core/settings/SettingsKeys.h"
#include "ui/menu/MenuBarContentView.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;
using namespace Qt::StringLiterals;

namespace {

// Appends each requested mode in call order, so a test can compare the exact sequence of panel
// openings; language syncing is ignored.
class RecordingPanel : public PanelManaging
{
public:
    void showPanel(PanelMode mode) override { shown.append(mode); }
    void syncLanguagesFromSettings() override { }
    QList<PanelMode> shown;
};

// Counts show() calls and ignores close(); one instance each serves as the history, settings and
// account window.
class RecordingWindow : public WindowPresenting, public AccountSessionPresenting
{
public:
    void show() override { ++shown; }
    void close() override { }
    int shown = 0;
};

// Selects which account state a data row sets up before the menu is checked.
enum class Account { signedOut, restoring, signedIn };

struct MenuFixture : AccountStateFixture
{
    FakePreferenceStore store;
    // The settings get a function returning English; the language test expects English to start
    // checked in the source menu.
    KavelSettings settings { store, [] { return Language(Language::english); } };
    FakeLoginItems loginItems;
    RecordingPanel panel;
    RecordingWindow history;
    RecordingWindow settingsWindow;
    RecordingWindow accountWindow;
    std::unique_ptr<LaunchAtLoginManager> launchAtLogin;
    std::unique_ptr<MacAuthSessionCoordinator> coordinator;
    std::unique_ptr<MenuBarState> state;
    std::unique_ptr<MenuBarContentView> view;

    // With withPanel false, both the state and the view get a null panel, which is what disables
    // Verify and Translate; launchAvailable false makes the manager report that launch at login is
    // unavailable, and the test then expects no such item.
    void build(bool withPanel = true, bool launchAvailable = true)
    {
        launchAtLogin = std::make_unique<LaunchAtLoginManager>(loginItems, launchAvailable);
        coordinator = std::make_unique<MacAuthSessionCoordinator>(*manager, *service, accountWindow);
        state = std::make_unique<MenuBarState>(settings, *launchAtLogin, withPanel ? &panel : nullptr);
        view = std::make_unique<MenuBarContentView>(MenuBarEnvironment { *state, *manager, *coordinator, *launchAtLogin,
                                                                         withPanel ? &panel : nullptr, history,
                                                                         settingsWindow, accountWindow });
    }
    // Searches only top-level actions by exact caption, shortcut text included, so "Verify" does
    // not match "Verify (Ctrl + D)"; a null result is how tests prove an item is absent.
    QAction *action(const QString &text) const
    {
        for (QAction *item : view->menu()->actions()) {
            if (item->text() == text) {
                return item;
            }
        }
        return nullptr;
    }
    // Dereferences the found action without a check, so the title must exist in the top-level
    // menu.
    QMenu *submenu(const QString &title) const { return action(title)->menu(); }
};

// Collects captions of visible, non-separator top-level actions in menu order, so hidden account
// items simply drop out of the comparison.
QStringList visibleItems(const QMenu *menu)
{
    QStringList items;
    for (const QAction *item : menu->actions()) {
        if (item->isVisible() && !item->isSeparator()) {
            items.append(item->text());
        }
    }
    return items;
}

// Rebuilds a language menu caption: flag, one space, display name.
QString languageItem(Language language)
{
    return language.flag() + u' ' + language.displayName();
}

} // namespace

// Lets Account travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Account)

class TestMenuBarContentView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void itemsFollowTheAccountState_data()
    {
        QTest::addColumn<Account>("account");
        QTest::addColumn<QStringList>("accountItems");
        QTest::newRow("signed out") << Account::signedOut << QStringList { u"Sign In / Create Account…"_s };
        QTest::newRow("restoring") << Account::restoring << QStringList { u"Restoring session…"_s };
        QTest::newRow("signed in") << Account::signedIn
                                   << QStringList { u"Signed in as dev_x"_s, u"Manage Account"_s, u"Sign Out"_s };
    }
    // Restoring starts before build() so the view sees it at creation; signing in happens after
    // build(), so the view must react to the change.
    void itemsFollowTheAccountState()
    {
        QFETCH(Account, account);
        QFETCH(QStringList, accountItems);
        MenuFixture f;
        if (account == Account::restoring) {
            f.startRestoring();
        }
        f.build();
        if (account == Account::signedIn) {
            f.signInForDevelopment();
        }
        // The fixed items surround the account items, which differ per row and must sit between
        // Preferences and Launch at Login.
        const QStringList expected
            = QStringList { u"Verify (Ctrl + D)"_s, u"Translate (Ctrl + Alt + D)"_s, u"Source Language"_s,
                            u"Target Language"_s,   u"Translation History"_s,        u"Preferences..."_s }
            + accountItems + QStringList { u"Launch at Login"_s, u"Quit Kavel"_s };
        QCOMPARE(visibleItems(f.view->menu()), expected);
        // Status captions only inform: whenever one is visible it must be disabled.
        for (const QString &caption : { u"Restoring session…"_s, u"Signed in as dev_x"_s }) {
            if (QAction *item = f.action(caption); item && item->isVisible()) {
                QVERIFY(!item->isEnabled());
            }
        }
        // The restore finishes before the account state goes.
        f.scheduler.advance(std::chrono::seconds(30));
        QVERIFY(!f.manager->isRestoringSession());
    }

    // Runs while signed out, which is why the Sign In item exists to trigger.
    void itemsOpenWhatTheySay()
    {
        MenuFixture f;
        f.build();
        f.action(u"Verify (Ctrl + D)"_s)->trigger();
        f.action(u"Translate (Ctrl + Alt + D)"_s)->trigger();
        // Verify then Translate must reach the panel in that order.
        QCOMPARE(f.panel.shown, QList<PanelMode>({ PanelMode::verify, PanelMode::translate }));
        f.action(u"Translation History"_s)->trigger();
        QCOMPARE(f.history.shown, 1);
        f.action(u"Preferences..."_s)->trigger();
        QCOMPARE(f.settingsWindow.shown, 1);
        QCOMPARE(f.action(u"Preferences..."_s)->shortcut(), QKeySequence(u"Ctrl+,"_s));
        f.action(u"Sign In / Create Account…"_s)->trigger();
        QCOMPARE(f.accountWindow.shown, 1);
        // The spy must exist before the trigger, or the emitted signal goes unrecorded.
        QSignalSpy quit(f.view.get(), &MenuBarContentView::quitRequested);
        f.action(u"Quit Kavel"_s)->trigger();
        QCOMPARE(quit.count(), 1);
        QCOMPARE(f.action(u"Quit Kavel"_s)->shortcut(), QKeySequence(u"Ctrl+Q"_s));
    }

    void signOutSignsOutAndAsksForTheSignInWindow()
    {
        MenuFixture f;
        f.build();
        f.signInForDevelopment();
        f.action(u"Manage Account"_s)->trigger();
        QCOMPARE(f.settingsWindow.shown, 1);
        // The fake server answers the logout request with status 204 and an empty body;
        // finishWaits() then lets the sign-out complete before the checks.
        f.server.on(backendLogout, 204, {});
        f.action(u"Sign Out"_s)->trigger();
        f.finishWaits();
        QVERIFY(!f.manager->isAuthenticated());
        // Sign-out ends by showing the account window once and restoring the sign-in item.
        QCOMPARE(f.accountWindow.shown, 1);
        QVERIFY(f.action(u"Sign In / Create Account…"_s)->isVisible());
    }

    void withoutThePanelVerifyAndTranslateAreDisabled()
    {
        MenuFixture f;
        // Only withPanel is false; launch at login stays available.
        f.build(false);
        QVERIFY(!f.action(u"Verify (Ctrl + D)"_s)->isEnabled());
        QVERIFY(!f.action(u"Translate (Ctrl + Alt + D)"_s)->isEnabled());
    }

    void hotkeyCaptionsDisappearWithTheGlobalHotkey()
    {
        MenuFixture f;
        f.build();
        // Turning off the global hotkey strips the shortcut captions; the first two visible items
        // are compared.
        f.settings.setHotkeyEnabled(false);
        QCOMPARE(visibleItems(f.view->menu()).mid(0, 2), QStringList({ u"Verify"_s, u"Translate"_s }));
    }

    void languageMenusAreExclusiveAndKeepThePairApart()
    {
        MenuFixture f;
        f.build();
        QMenu *source = f.submenu(u"Source Language"_s);
        QMenu *target = f.submenu(u"Target Language"_s);
        // One source item per language in Language::allCases().
        QCOMPARE(source->actions().size(), Language::allCases().size());
        const auto checked = [](QMenu *menu) {
            QStringList items;
            for (QAction *item : menu->actions()) {
                if (item->isChecked()) {
                    items.append(item->text());
                }
            }
            return items;
        };
        for (QAction *item : source->actions() + target->actions()) {
            QVERIFY(item->isCheckable());
        }
        // Index 1 is Swedish, which the swap below relies on.
        QCOMPARE(source->actions().at(1)->text(), languageItem(Language::swedish));
        QCOMPARE(checked(source), QStringList { languageItem(Language::english) });
        QCOMPARE(checked(target), QStringList { languageItem(Language::swedish) });

        // Choosing the current target as source swaps the pair: source becomes Swedish, target
        // English, stored as "SV" and "EN".
        source->actions().at(1)->trigger(); // Swedish, the current target
        QCOMPARE(checked(source), QStringList { languageItem(Language::swedish) });
        QCOMPARE(checked(target), QStringList { languageItem(Language::english) });
        QCOMPARE(f.store.raw(SettingsKeys::nativeLanguage).toString(), u"SV"_s);
        QCOMPARE(f.store.raw(SettingsKeys::targetLanguage).toString(), u"EN"_s);

        // Chosen elsewhere: the menu follows.
        f.settings.setTargetLanguage(Language::german);
        QCOMPARE(checked(target), QStringList { languageItem(Language::german) });
    }

    void launchAtLoginItem()
    {
        // Launch at login unavailable: the item is not created at all.
        MenuFixture unavailable;
        unavailable.build(true, false);
        QCOMPARE(unavailable.action(u"Launch at Login"_s), nullptr);

        MenuFixture f;
        // Set before build() so the first registration fails; the item must then stay unchecked,
        // and only after the failure is cleared does a second trigger check it and enable the
        // login item.
        f.loginItems.registerFailure = u"disk full"_s;
        f.build();
        QAction *item = f.action(u"Launch at Login"_s);
        QVERIFY(item->isCheckable());
        item->trigger();
        QVERIFY(!item->isChecked());
        f.loginItems.registerFailure.reset();
        item->trigger();
        QVERIFY(item->isChecked());
        QCOMPARE(f.loginItems.status(), LoginItems::Status::enabled);
    }
};

QTEST_MAIN(TestMenuBarContentView)
#include "tst_menubarcontentview.moc"
