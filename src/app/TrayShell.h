#pragma once

#include "core/app/LaunchAtLoginManager.h"
#include "core/backend/AccountUsageService.h"
#include "core/backend/AuthServiceBearerTokens.h"
#include "core/menu/MenuBarState.h"
#include "ui/TrayIcon.h"
#include "ui/menu/MenuBarContentView.h"
#include "ui/settings/SettingsWindow.h"

#include <QObject>

namespace kavel {

class AccountSessionPresenting;
class AppShell;
class AuthService;
class ClipboardMonitor;
class HotkeyManager;
class HttpTransport;
class KavelSettings;
class KeyEventSource;
class LoginItems;
class MacAuthSessionCoordinating;
class PanelManaging;
class Random;
class Scheduler;
class WindowPresenting;

struct TrayShellDependencies
{
    KavelSettings &settings;
    LoginItems &loginItems;
    bool launchAtLoginAvailable;
    HotkeyManager &hotkeyManager;
    ClipboardMonitor &clipboardMonitor;
    KeyEventSource &keyEvents;
    AuthService &authService;
    AuthStateManager &authStateManager;
    MacAuthSessionCoordinating &sessionCoordinator;
    AccountSessionPresenting &accountWindow;
    WindowPresenting &historyWindow;
    PanelManaging *panel;
    AppShell &appShell;
    HttpTransport &transport;
    Scheduler &scheduler;
    Random &random;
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
    AuthServiceBearerTokens m_bearerTokens;
    AccountUsageService m_accountUsageService;
    SettingsWindow m_settingsWindow;
    MenuBarState m_menuState;
    MenuBarContentView m_menu;
    TrayIcon m_tray;
};

} // namespace kavel
