#pragma once

#include <QVariantMap>

namespace kavel {

struct AccountSignIn;
class AccountUsageServicing;
class AuthStateManager;
class ClipboardWatching;
class HotkeyManager;
class KavelSettings;
class KeyEventSource;
class LaunchAtLoginManager;

// What the settings window's tabs read and drive.
struct SettingsEnvironment
{
    KavelSettings &settings;
    LaunchAtLoginManager &launchAtLogin;
    HotkeyManager &hotkeyManager;
    ClipboardWatching &clipboardMonitor;
    KeyEventSource &keyEvents;
    AuthStateManager &authStateManager;
    AccountUsageServicing &accountUsageService;
    // The sign-in the Account tab offers while nobody is signed in.
    const AccountSignIn &accountSignIn;
    // The bundle information the About tab reads its version from.
    QVariantMap infoDictionary;
};

} // namespace kavel
