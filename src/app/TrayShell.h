#pragma once

#include "core/app/LaunchAtLoginManager.h"
#include "core/menu/MenuBarState.h"
#include "ui/TrayIcon.h"
#include "ui/menu/MenuBarContentView.h"
#include "ui/settings/SettingsWindow.h"

#include <QObject>

namespace kavel {

class AccountSessionPresenting;
struct AccountSignIn;
class AccountUsageServicing;
class AppShell;
class ClipboardMonitor;
class HotkeyManager;
class KavelSettings;
class KeyEventSource;
class LoginItems;
class MacAuthSessionCoordinating;
class PanelManaging;
class WindowPresenting;

struct TrayShellDependencies
{
    KavelSettings &settings;
    LoginItems &loginItems;
    bool launchAtLoginAvailable;
    HotkeyManager &hotkeyManager;
    ClipboardMonitor &clipboardMonitor;
    KeyEventSource &keyEvents;
    AuthStateManager &authStateManager;
    MacAuthSessionCoordinating &sessionCoordinator;
    AccountSessionPresenting &accountWindow;
    const AccountSignIn &accountSignIn;
    WindowPresenting &historyWindow;
    PanelManaging *panel;
    AppShell &appShell;
    AccountUsageServicing &accountUsageService;
    QVariantMap infoDictionary;
};

// The tray item with its menu and the settings window, wired to the services.
class TrayShell : public QObject
{
    Q_OBJECT

public:
    explicit TrayShell(TrayShellDependencies dependencies, QObject *parent = nullptr);

    // Shows the tray item; where the desktop has no tray, opens the settings window instead,
    // so Kavel is never an invisible process.
    void start(bool trayAvailable);
    SettingsWindow &settingsWindow() { return m_settingsWindow; }

Q_SIGNALS:
    void quitRequested();

private:
    LaunchAtLoginManager m_launchAtLogin;
    SettingsWindow m_settingsWindow;
    MenuBarState m_menuState;
    MenuBarContentView m_menu;
    TrayIcon m_tray;
};

} // namespace kavel
