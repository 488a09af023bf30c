/*
 * Holds whether accessibility access is granted and checks the coordinator every second until it
 * is, and passes the window's actions on to the coordinator. refreshGranted is the only place
 * where the flag changes: it stops the status timer, emits isGrantedChanged once and tells its
 * caller that the hotkey may now start. "Done" and "Skip for now" both record the prompt and ask
 * for the window to close.
 */
#include "core/accessibility/AccessibilityPermissionViewModel.h"

#include "core/accessibility/AccessibilityPermissionCoordinator.h"

namespace kavel {

AccessibilityPermissionViewModel::AccessibilityPermissionViewModel(AccessibilityPermissionCoordinator &coordinator,
                                                                   Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_scheduler(scheduler)
    , m_isGranted(coordinator.isTrusted())
{
    // The status check runs only when access was missing at construction; otherwise m_statusTimer
    // stays 0.
    if (!m_isGranted) {
        m_statusTimer = m_scheduler.repeating(statusInterval, this, [this] { onStatusTick(); });
    }
}

AccessibilityPermissionViewModel::~AccessibilityPermissionViewModel()
{
    // Cancels any status timer still running, so no tick reaches the object after it is destroyed.
    m_scheduler.cancel(m_statusTimer);
}

bool AccessibilityPermissionViewModel::canOpenSettings() const
{
    return m_coordinator.canOpenSettings();
}

void AccessibilityPermissionViewModel::done()
{
    m_coordinator.markPrompted();
    m_coordinator.startHotkeyListenerIfPossible();
    Q_EMIT dismissRequested();
}

void AccessibilityPermissionViewModel::grantPermission()
{
    m_coordinator.requestPermissionAndOpenSettingsIfNeeded();
    // Only the status follows here; the hotkey starts with "Done" or the next tick's rule.
    m_scheduler.after(grantCheckDelay, this, [this] { refreshGranted(); });
}

void AccessibilityPermissionViewModel::checkAgain()
{
    // The hotkey start is tried only on the change to granted, not on every press.
    if (refreshGranted()) {
        m_coordinator.startHotkeyListenerIfPossible();
    }
}

void AccessibilityPermissionViewModel::openSettings()
{
    m_coordinator.openSettings();
}

void AccessibilityPermissionViewModel::skipForNow()
{
    m_coordinator.markPrompted();
    Q_EMIT dismissRequested();
}

void AccessibilityPermissionViewModel::onStatusTick()
{
    if (refreshGranted()) {
        m_coordinator.startHotkeyListenerIfPossible();
    }
}

bool AccessibilityPermissionViewModel::refreshGranted()
{
    // A grant is never taken back while the window is open.
    if (m_isGranted || !m_coordinator.isTrusted()) {
        // Returns false both when access was already granted and when it is still missing, so each
        // caller acts at most once.
        return false;
    }
    m_isGranted = true;
    m_scheduler.cancel(m_statusTimer);
    // Zero records that no status timer is running.
    m_statusTimer = 0;
    Q_EMIT isGrantedChanged(true);
    return true;
}

} // namespace kavel
