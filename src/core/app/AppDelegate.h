#pragma once

#include "core/app/LaunchCollaborators.h"
#include "core/app/LaunchDecision.h"
#include "core/ports/Scheduler.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

namespace kavel {

class AccessibilityApi;
class AppShell;
class KavelSettings;
class Logger;
class MacAuthSessionCoordinating;
class NotificationCenter;

struct AppDelegateDependencies
{
    AppShell &appShell;
    AccessibilityApi &accessibility;
    KavelSettings &settings;
    Scheduler &scheduler;
    NotificationCenter &notifications;
    Logger &logger;
    QStringList arguments;
    MacAuthSessionCoordinating &authSessionCoordinator;
    WindowPresenting &onboardingWindow;
    WindowPresenting &accessibilityPermissionWindow;
    HotkeyWatching &hotkeyManager;
    ClipboardWatching &clipboardMonitor;
    SignInURLHandling &googleSignIn;
    // Bring the long-lived services into being in launch order; the panel manager subscribes
    // to the trigger notifications when created.
    std::function<void()> createTextCaptureService;
    std::function<void()> createPanelManager;
};

// The launch sequence: first-run windows, the watchers and the session restore, in a fixed order.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    explicit AppDelegate(AppDelegateDependencies dependencies, QObject *parent = nullptr);

    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    // Sign-in callbacks arriving from the desktop.
    void openURLs(const QList<QUrl> &urls);

private:
    QCoro::Task<> runSessionStep(LaunchFacts facts);
    void continueLaunch(const LaunchFacts &facts);
    void perform(LaunchAction::Kind action);
    void schedule(std::chrono::milliseconds delay, std::function<void()> fn);
    void simulateHotkeyTrigger();

    AppDelegateDependencies m_deps;
    QList<TimerId> m_pendingTimers;
    bool m_terminated = false;
};

} // namespace kavel
