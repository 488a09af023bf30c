#pragma once

#include <QObject>

#include <chrono>

namespace kavel {

class AccessibilityApi;
class AccessibilitySettingsOpening;
class HotkeyWatching;
class KavelSettings;
class Scheduler;

// Asks for accessibility access and starts the global hotkey once it is there. Each way of
// asking records that the user has been asked, so the launch sequence offers it only once.
class AccessibilityPermissionCoordinator : public QObject
{
    Q_OBJECT

public:
    // How long the desktop's own prompt gets before the settings are opened instead.
    static constexpr std::chrono::milliseconds settingsFallbackDelay { 350 };

    AccessibilityPermissionCoordinator(AccessibilityApi &accessibility, KavelSettings &settings,
                                       HotkeyWatching &hotkeys, Scheduler &scheduler,
                                       AccessibilitySettingsOpening &settingsProgram, QObject *parent = nullptr);

    // Whether accessibility may be used now; asks nothing of the user.
    bool isTrusted() const;
    // Whether the desktop's accessibility settings can be opened here.
    bool canOpenSettings() const;

    // Prompts (switching accessibility on where the desktop allows), then opens the settings when
    // that did not do it.
    void requestPermissionAndOpenSettingsIfNeeded();
    void openSettings();
    // Records that the user has been asked, without asking.
    void markPrompted();
    // Starts the hotkey watcher when it is switched on, allowed and not already running.
    void startHotkeyListenerIfPossible();

private:
    AccessibilityApi &m_accessibility;
    KavelSettings &m_settings;
    HotkeyWatching &m_hotkeys;
    Scheduler &m_scheduler;
    AccessibilitySettingsOpening &m_settingsProgram;
};

} // namespace kavel
