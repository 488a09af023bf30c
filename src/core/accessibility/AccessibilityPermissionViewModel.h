#pragma once

#include "core/ports/Scheduler.h"

#include <QObject>

namespace kavel {

class AccessibilityPermissionCoordinator;

// The permission window's state: whether access is granted, checked every second until it is,
// and the window's actions.
class AccessibilityPermissionViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isGranted READ isGranted NOTIFY isGrantedChanged)

public:
    static constexpr std::chrono::milliseconds statusInterval { 1000 };
    // After the prompt, when its answer is looked at.
    static constexpr std::chrono::milliseconds grantCheckDelay { 1000 };

    AccessibilityPermissionViewModel(AccessibilityPermissionCoordinator &coordinator, Scheduler &scheduler,
                                     QObject *parent = nullptr);
    ~AccessibilityPermissionViewModel() override;

    bool isGranted() const { return m_isGranted; }
    bool canOpenSettings() const;

    // "Done": the user has seen the grant.
    void done();
    void grantPermission();
    void checkAgain();
    void openSettings();
    void skipForNow();

Q_SIGNALS:
    void isGrantedChanged(bool granted);
    // The user is finished with the window.
    void dismissRequested();

private:
    void onStatusTick();
    // Reads the trust state; true when it has just turned granted.
    bool refreshGranted();

    AccessibilityPermissionCoordinator &m_coordinator;
    Scheduler &m_scheduler;
    bool m_isGranted;
    TimerId m_statusTimer = 0;
};

} // namespace kavel
