#pragma once

#include <QObject>

class QAction;
class QActionGroup;
class QMenu;

namespace kavel {

class AccountSessionPresenting;
class AuthStateManager;
class LaunchAtLoginManager;
class MacAuthSessionCoordinating;
class MenuBarState;
class PanelManaging;
class WindowPresenting;

// What the tray menu reads and opens.
struct MenuBarEnvironment
{
    MenuBarState &state;
    AuthStateManager &authStateManager;
    MacAuthSessionCoordinating &sessionCoordinator;
    LaunchAtLoginManager &launchAtLogin;
    // Null in a build without the panel: "Verify" and "Translate" are then disabled.
    PanelManaging *panel;
    WindowPresenting &historyWindow;
    WindowPresenting &settingsWindow;
    AccountSessionPresenting &accountWindow;
};

// The tray menu: open the panel, choose the languages, open the history and the settings, the
// account with sign-in and sign-out, launch at login, quit.
class MenuBarContentView : public QObject
{
    Q_OBJECT

public:
    explicit MenuBarContentView(MenuBarEnvironment environment, QObject *parent = nullptr);
    ~MenuBarContentView() override;

    QMenu *menu() const { return m_menu; }

Q_SIGNALS:
    void quitRequested();

private:
    enum class Side { source, target };
    QActionGroup *addLanguageMenu(const QString &title, Side side);
    void renderHotkeys();
    void renderLanguages();
    void renderAccount();
    void renderLaunchAtLogin();

    MenuBarEnvironment m_env;
    QMenu *m_menu;
    QAction *m_verify;
    QAction *m_translate;
    QActionGroup *m_sourceLanguages = nullptr;
    QActionGroup *m_targetLanguages = nullptr;
    QAction *m_restoring;
    QAction *m_signIn;
    QAction *m_signedInAs;
    QAction *m_manageAccount;
    QAction *m_signOut;
    QAction *m_launchAtLogin = nullptr;
};

} // namespace kavel
