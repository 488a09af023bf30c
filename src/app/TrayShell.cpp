/*
 * Builds the launch-at-login manager, the settings window, the menu state, the menu and the tray
 * icon, passing each of them the parts built before it. It also forwards the menu's quit request
 * as the shell's own signal. start() then shows either the tray icon or the settings window.
 */
#include "TrayShell.h"

#include "core/app/Logger.h"
#include "core/clipboard/ClipboardMonitor.h"

namespace kavel {

// Initialisation follows the member order in the class: m_launchAtLogin comes before the settings
// window and the menu state that take it, and m_menu comes before m_tray, which takes its menu.
TrayShell::TrayShell(TrayShellDependencies deps, QObject *parent)
    : QObject(parent)
    , m_launchAtLogin(deps.loginItems, deps.launchAtLoginAvailable)
    , m_settingsWindow(SettingsEnvironment { deps.settings, m_launchAtLogin, deps.hotkeyManager, deps.clipboardMonitor,
                                             deps.keyEvents, deps.authStateManager, deps.accountUsageService,
                                             deps.accountSignIn, deps.infoDictionary },
                       deps.appShell)
    , m_menuState(deps.settings, m_launchAtLogin, deps.panel)
    , m_menu(MenuBarEnvironment { m_menuState, deps.authStateManager, deps.sessionCoordinator, m_launchAtLogin,
                                  deps.panel, deps.historyWindow, m_settingsWindow, deps.accountWindow })
    , m_tray(m_menu.menu())
{
    // The caller connects only to the shell, never to the menu inside it.
    connect(&m_menu, &MenuBarContentView::quitRequested, this, &TrayShell::quitRequested);
}

void TrayShell::start(bool trayAvailable)
{
    if (trayAvailable) {
        m_tray.show();
        return;
    }
    Logger::shared().log(QStringLiteral("[KavelApp] No system tray is available; opening the settings window"));
    m_settingsWindow.show();
}

} // namespace kavel
