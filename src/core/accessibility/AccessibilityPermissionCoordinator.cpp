/*
 * Asks the accessibility API for trust and, when the prompt has not worked after a short delay,
 * opens the desktop's accessibility settings. It starts the hotkey watcher only when the setting
 * is on, trust is granted and the watcher is not already running. Both ways of asking first record
 * in the settings that the user has been prompted.
 */
#include "core/accessibility/AccessibilityPermissionCoordinator.h"

#include "core/accessibility/AccessibilitySettingsOpening.h"
#include "core/app/LaunchCollaborators.h"
#include "core/ports/AccessibilityApi.h"
#include "core/ports/Scheduler.h"
#include "core/settings/KavelSettings.h"

namespace kavel {

AccessibilityPermissionCoordinator::AccessibilityPermissionCoordinator(AccessibilityApi &accessibility,
                                                                       KavelSettings &settings, HotkeyWatching &hotkeys,
                                                                       Scheduler &scheduler,
                                                                       AccessibilitySettingsOpening &settingsProgram,
                                                                       QObject *parent)
    : QObject(parent)
    , m_accessibility(accessibility)
    , m_settings(settings)
    , m_hotkeys(hotkeys)
    , m_scheduler(scheduler)
    , m_settingsProgram(settingsProgram)
{ }

bool AccessibilityPermissionCoordinator::isTrusted() const
{
    // Passing false checks trust without prompting; requestPermissionAndOpenSettingsIfNeeded
    // passes true to prompt.
    return m_accessibility.isProcessTrusted(false);
}

bool AccessibilityPermissionCoordinator::canOpenSettings() const
{
    return m_settingsProgram.canOpen();
}

void AccessibilityPermissionCoordinator::requestPermissionAndOpenSettingsIfNeeded()
{
    markPrompted();
    // The returned value is ignored; the check scheduled settingsFallbackDelay (350 ms) later
    // decides whether the settings program is opened.
    m_accessibility.isProcessTrusted(true);
    m_scheduler.after(settingsFallbackDelay, this, [this] {
        // When trust arrived within the delay, the settings program is not opened.
        if (!isTrusted()) {
            m_settingsProgram.open();
        }
    });
}

void AccessibilityPermissionCoordinator::openSettings()
{
    markPrompted();
    m_settingsProgram.open();
}

void AccessibilityPermissionCoordinator::markPrompted()
{
    m_settings.setHasPromptedAccessibility(true);
}

void AccessibilityPermissionCoordinator::startHotkeyListenerIfPossible()
{
    // Checking isRunning lets "Done", "Check again" and the status ticks all call this without
    // starting the watcher twice.
    if (m_settings.hotkeyEnabled() && isTrusted() && !m_hotkeys.isRunning()) {
        m_hotkeys.start();
    }
}

} // namespace kavel
