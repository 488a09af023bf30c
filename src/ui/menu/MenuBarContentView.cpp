/*
 * Builds the application's menu and keeps it in step with MenuBarState and AuthStateManager.
 * Actions forward clicks to the panel, the windows, the session coordinator or the state, and the
 * render methods re-read state to set texts, check marks and visibility. Every render runs once at
 * construction and again on each matching change signal, so the menu keeps no copy of the state.
 * The view owns the parentless QMenu and deletes it in the destructor.
 */
#include "ui/menu/MenuBarContentView.h"

#include "core/account/AccountSessionPresenting.h"
#include "core/account/AuthStateManager.h"
#include "core/account/MacAuthSessionCoordinating.h"
#include "core/app/LaunchAtLoginManager.h"
#include "core/app/LaunchCollaborators.h"
#include "core/menu/MenuBarState.h"
#include "core/panel/PanelManaging.h"

#include <QActionGroup>
#include <QMenu>

namespace kavel {

namespace {

constexpr double kCaptionScale = 0.85;

// Example: "Verify" with hotkey "Ctrl+Shift+V" becomes "Verify (Ctrl+Shift+V)"; an empty hotkey
// leaves the title unchanged.
QString withHotkey(const QString &title, const QString &hotkey)
{
    return hotkey.isEmpty() ? title : title + QStringLiteral(" (") + hotkey + u')';
}

// Small text that cannot be chosen; disabled items take the secondary colour.
QAction *addCaption(QMenu *menu, const QString &text)
{
    QAction *action = menu->addAction(text);
    action->setEnabled(false);
    QFont font = menu->font();
    // A 10-point menu font gives 8.5-point captions.
    font.setPointSizeF(font.pointSizeF() * kCaptionScale);
    action->setFont(font);
    return action;
}

} // namespace

MenuBarContentView::MenuBarContentView(MenuBarEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_env(environment)
    , m_menu(new QMenu)
{
    m_verify = m_menu->addAction(QStringLiteral("Verify"));
    m_translate = m_menu->addAction(QStringLiteral("Translate"));
    // Without a panel, Verify and Translate stay disabled rather than doing nothing when chosen.
    if (m_env.panel) {
        connect(m_verify, &QAction::triggered, this, [this] { m_env.panel->showPanel(PanelMode::verify); });
        connect(m_translate, &QAction::triggered, this, [this] { m_env.panel->showPanel(PanelMode::translate); });
    } else {
        m_verify->setEnabled(false);
        m_translate->setEnabled(false);
    }
    m_menu->addSeparator();

    m_sourceLanguages = addLanguageMenu(QStringLiteral("Source Language"), Side::source);
    m_targetLanguages = addLanguageMenu(QStringLiteral("Target Language"), Side::target);
    m_menu->addSeparator();

    QAction *history = m_menu->addAction(QStringLiteral("Translation History"));
    connect(history, &QAction::triggered, this, [this] { m_env.historyWindow.show(); });
    QAction *preferences = m_menu->addAction(QStringLiteral("Preferences..."));
    preferences->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    preferences->setShortcutVisibleInContextMenu(true);
    connect(preferences, &QAction::triggered, this, [this] { m_env.settingsWindow.show(); });
    m_menu->addSeparator();

    // All the account items are built here; renderAccount shows only those that fit the current
    // sign-in state.
    m_restoring = addCaption(m_menu, QStringLiteral("Restoring session…"));
    m_signIn = m_menu->addAction(QStringLiteral("Sign In / Create Account…"));
    connect(m_signIn, &QAction::triggered, this, [this] { m_env.accountWindow.show(); });
    m_signedInAs = addCaption(m_menu, QString());
    m_manageAccount = m_menu->addAction(QStringLiteral("Manage Account"));
    connect(m_manageAccount, &QAction::triggered, this, [this] { m_env.settingsWindow.show(); });
    m_signOut = m_menu->addAction(QStringLiteral("Sign Out"));
    connect(m_signOut, &QAction::triggered, this, [this] { m_env.sessionCoordinator.signOutAndShowAuthentication(); });

    // Where launch at login is unavailable, the item is never added, and renderLaunchAtLogin skips
    // it when m_launchAtLogin is null.
    if (m_env.launchAtLogin.isAvailable()) {
        m_launchAtLogin = m_menu->addAction(QStringLiteral("Launch at Login"));
        m_launchAtLogin->setCheckable(true);
        connect(m_launchAtLogin, &QAction::triggered, this, [this](bool checked) {
            m_env.state.setLaunchAtLogin(checked);
            // A refusal leaves the state as it was; the item shows that, not the click.
            renderLaunchAtLogin();
        });
    }
    m_menu->addSeparator();

    QAction *quit = m_menu->addAction(QStringLiteral("Quit Kavel"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    quit->setShortcutVisibleInContextMenu(true);
    // Quit only emits quitRequested; the menu itself does not end the application.
    connect(quit, &QAction::triggered, this, &MenuBarContentView::quitRequested);

    MenuBarState &state = m_env.state;
    // Either hotkey signal rewrites both item texts, and either language signal re-checks both
    // submenus.
    connect(&state, &MenuBarState::verifyHotkeyDisplayChanged, this, &MenuBarContentView::renderHotkeys);
    connect(&state, &MenuBarState::translateHotkeyDisplayChanged, this, &MenuBarContentView::renderHotkeys);
    connect(&state, &MenuBarState::sourceLanguageChanged, this, &MenuBarContentView::renderLanguages);
    connect(&state, &MenuBarState::targetLanguageChanged, this, &MenuBarContentView::renderLanguages);
    connect(&state, &MenuBarState::launchAtLoginChanged, this, &MenuBarContentView::renderLaunchAtLogin);
    AuthStateManager &account = m_env.authStateManager;
    connect(&account, &AuthStateManager::currentUserChanged, this, &MenuBarContentView::renderAccount);
    connect(&account, &AuthStateManager::isRestoringSessionChanged, this, &MenuBarContentView::renderAccount);

    // Renders once so the menu reflects the state before any change signal arrives.
    renderHotkeys();
    renderLanguages();
    renderAccount();
    renderLaunchAtLogin();
}

MenuBarContentView::~MenuBarContentView()
{
    delete m_menu;
}

QActionGroup *MenuBarContentView::addLanguageMenu(const QString &title, Side side)
{
    QMenu *submenu = m_menu->addMenu(title);
    // The group, parented to the submenu, makes the languages within one submenu mutually
    // exclusive.
    auto *group = new QActionGroup(submenu);
    group->setExclusive(true);
    for (const Language language : Language::allCases()) {
        QAction *item = submenu->addAction(language.flag() + u' ' + language.displayName());
        item->setCheckable(true);
        // Each item stores the language's raw value, which renderLanguages compares against the
        // state's choice.
        item->setData(language.rawValue());
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, side, language] {
            if (side == Side::source) {
                m_env.state.setSourceLanguage(language);
            } else {
                m_env.state.setTargetLanguage(language);
            }
            // Re-rendering after setting means that if the state keeps its old language, the check
            // returns to that language instead of staying on the clicked one.
            renderLanguages();
        });
    }
    return group;
}

void MenuBarContentView::renderHotkeys()
{
    m_verify->setText(withHotkey(QStringLiteral("Verify"), m_env.state.verifyHotkeyDisplay()));
    m_translate->setText(withHotkey(QStringLiteral("Translate"), m_env.state.translateHotkeyDisplay()));
}

void MenuBarContentView::renderLanguages()
{
    const auto check = [](QActionGroup *group, Language selected) {
        for (QAction *item : group->actions()) {
            item->setChecked(item->data().toString() == selected.rawValue());
        }
    };
    check(m_sourceLanguages, m_env.state.sourceLanguage());
    check(m_targetLanguages, m_env.state.targetLanguage());
}

void MenuBarContentView::renderAccount()
{
    const auto &user = m_env.authStateManager.currentUser();
    // Restoring counts only while no user is present. A user shows the signed-in caption, Manage
    // Account and Sign Out; no user while restoring shows only the restoring caption; no user
    // otherwise shows Sign In.
    const bool restoring = !user && m_env.authStateManager.isRestoringSession();
    m_restoring->setVisible(restoring);
    m_signIn->setVisible(!user && !restoring);
    m_signedInAs->setVisible(user.has_value());
    m_signedInAs->setText(user ? QStringLiteral("Signed in as ") + user->username : QString());
    m_manageAccount->setVisible(user.has_value());
    m_signOut->setVisible(user.has_value());
}

void MenuBarContentView::renderLaunchAtLogin()
{
    // Null when launch at login is unavailable.
    if (m_launchAtLogin) {
        m_launchAtLogin->setChecked(m_env.state.launchAtLogin());
    }
}

} // namespace kavel
