#pragma once

#include "core/app/LaunchCollaborators.h"
#include "ui/WindowHost.h"

namespace kavel {

class AccessibilityPermissionCoordinator;
class AppShell;
class Scheduler;

// "Kavel — Accessibility Permission": one window, rebuilt with a fresh status each time it is
// shown after being closed.
class AccessibilityPermissionWindow : public WindowPresenting
{
public:
    AccessibilityPermissionWindow(AccessibilityPermissionCoordinator &coordinator, Scheduler &scheduler,
                                  AppShell &appShell);

    void show() override;
    QWidget *window() const { return m_host.window(); }

private:
    QWidget *build();

    AccessibilityPermissionCoordinator &m_coordinator;
    Scheduler &m_scheduler;
    WindowHost m_host;
};

} // namespace kavel
