/*
 * Runs the launch sequence. The synchronous setup happens first; the session restore is deferred
 * to a zero-delay timer; the remaining steps are chosen by decideLaunchActions from the facts
 * collected. Every timer goes through schedule() and is listed in m_pendingTimers, so termination
 * can cancel them. The m_terminated flag stops the restore coroutine, which is not a timer, from
 * acting after termination.
 */
#include "core/app/AppDelegate.h"

#include "core/account/MacAuthSessionCoordinating.h"
#include "core/app/Logger.h"
#include "core/app/NotificationCenter.h"
#include "core/app/NotificationNames.h"
#include "core/ports/AccessibilityApi.h"
#include "core/ports/AppShell.h"
#include "core/settings/KavelSettings.h"

#include <QPointer>

namespace kavel {

namespace {
const QString kTestHotkeyArgument = QStringLiteral("--test-hotkey");
}

AppDelegate::AppDelegate(AppDelegateDependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
{ }

void AppDelegate::applicationDidFinishLaunching()
{
    m_deps.appShell.setActivationPolicy(AppShell::ActivationPolicy::accessory);
    // The text capture service is created before the launch facts are read and before the panel
    // manager.
    m_deps.createTextCaptureService();

    LaunchFacts facts;
    facts.hasAccessibilityPermission = m_deps.accessibility.isProcessTrusted(false);
    facts.onboardingDone = m_deps.settings.hasCompletedOnboarding();
    facts.hotkeyEnabled = m_deps.settings.hotkeyEnabled();

    const QString launchLine = QStringLiteral("[AppDelegate] Launch: onboardingDone=%1 hasAX=%2 hotkeyEnabled=%3")
                                   .arg(int(facts.onboardingDone))
                                   .arg(int(facts.hasAccessibilityPermission))
                                   .arg(int(facts.hotkeyEnabled));
    // The same launch line goes to both the system error log and the regular log.
    m_deps.logger.systemError(launchLine);
    m_deps.logger.log(launchLine);

    m_deps.createPanelManager();

    // The session step runs after this function has returned.
    schedule(std::chrono::milliseconds(0), [this, facts] { runSessionStep(facts); });

    if (m_deps.arguments.contains(kTestHotkeyArgument)) {
        m_deps.logger.log(QStringLiteral("[AppDelegate] --test-hotkey flag detected, will simulate trigger in 2s"));
        schedule(kTestHotkeyDelay, [this] { simulateHotkeyTrigger(); });
    }

    if (m_deps.settings.clipboardMonitoringEnabled()) {
        m_deps.clipboardMonitor.startMonitoring();
    }
}

void AppDelegate::applicationWillTerminate()
{
    m_terminated = true;
    // Cancelling covers every timer not yet fired; one that already fired has removed its own id.
    for (TimerId id : std::as_const(m_pendingTimers)) {
        m_deps.scheduler.cancel(id);
    }
    m_pendingTimers.clear();
    m_deps.hotkeyManager.stop();
    m_deps.clipboardMonitor.stopMonitoring();
}

void AppDelegate::openURLs(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        // Every URL is handed to the sign-in handler, and its result is not checked here.
        m_deps.googleSignIn.handle(url);
    }
}

QCoro::Task<> AppDelegate::runSessionStep(LaunchFacts facts)
{
    // The guard detects the delegate being destroyed during the await, and it is checked before
    // any member is touched.
    QPointer<AppDelegate> self(this);
    co_await m_deps.authSessionCoordinator.restoreSession();
    if (!self || m_terminated) {
        co_return;
    }
    // The three launch facts are the ones read at launch; only the account state is read now.
    facts.isAuthenticated = m_deps.authSessionCoordinator.isAuthenticated();
    // Whether the accessibility prompt was shown is also read after the restore, not at launch.
    facts.hasPromptedAccessibility = m_deps.settings.hasPromptedAccessibility();
    continueLaunch(facts);
}

void AppDelegate::continueLaunch(const LaunchFacts &facts)
{
    for (const LaunchAction &action : decideLaunchActions(facts)) {
        // Zero-delay actions run immediately, in the order decideLaunchActions lists them; delayed
        // ones go through schedule() so termination can cancel them.
        if (action.delay.count() == 0) {
            perform(action.kind);
        } else {
            schedule(action.delay, [this, kind = action.kind] { perform(kind); });
        }
    }
}

void AppDelegate::perform(LaunchAction::Kind action)
{
    switch (action) {
    case LaunchAction::Kind::showOnboarding:
        m_deps.onboardingWindow.show();
        break;
    case LaunchAction::Kind::showAuthenticationWindowIfNeeded:
        m_deps.authSessionCoordinator.showAuthenticationWindowIfNeeded();
        break;
    case LaunchAction::Kind::showAccessibilityPermission:
        m_deps.accessibilityPermissionWindow.show();
        break;
    case LaunchAction::Kind::startHotkeyManager:
        m_deps.logger.log(QStringLiteral("[AppDelegate] Starting HotkeyManager..."));
        m_deps.hotkeyManager.start();
        m_deps.logger.log(
            QStringLiteral("[AppDelegate] HotkeyManager.isRunning=%1").arg(int(m_deps.hotkeyManager.isRunning())));
        break;
    }
}

void AppDelegate::schedule(std::chrono::milliseconds delay, std::function<void()> fn)
{
    // The id is boxed because the callback must remove its own id, which is only known once
    // after() returns. This relies on the scheduler never firing during the after() call itself.
    auto id = std::make_shared<TimerId>(0);
    *id = m_deps.scheduler.after(delay, this, [this, id, fn = std::move(fn)] {
        m_pendingTimers.removeOne(*id);
        fn();
    });
    m_pendingTimers.append(*id);
}

void AppDelegate::simulateHotkeyTrigger()
{
    m_deps.logger.log(QStringLiteral("[AppDelegate] Simulating hotkey trigger..."));
    // Posts the same trigger notification that the panel manager subscribes to.
    m_deps.notifications.post(NotificationNames::hotkeyTriggered);
    m_deps.logger.log(QStringLiteral("[AppDelegate] Hotkey notification posted"));
}

} // namespace kavel
