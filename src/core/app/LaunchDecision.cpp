/*
 * Maps the restored launch facts to the ordered, delayed actions the launch sequence runs.
 */
#include "core/app/LaunchDecision.h"

namespace kavel {

QList<LaunchAction> decideLaunchActions(const LaunchFacts &facts)
{
    using Kind = LaunchAction::Kind;
    // Before onboarding is done, onboarding alone is returned, whatever the other facts.
    if (!facts.onboardingDone) {
        return { { Kind::showOnboarding, kOnboardingDelay } };
    }
    QList<LaunchAction> actions;
    if (!facts.isAuthenticated) {
        actions.append({ Kind::showAuthenticationWindowIfNeeded, kAuthenticationWindowDelay });
    }
    // A prior prompt suppresses the permission window even while permission is still missing.
    if (!facts.hasAccessibilityPermission && !facts.hasPromptedAccessibility) {
        actions.append({ Kind::showAccessibilityPermission, kAccessibilityWindowDelay });
    }
    if (facts.hotkeyEnabled) {
        actions.append({ Kind::startHotkeyManager, std::chrono::milliseconds(0) });
    }
    return actions;
}

} // namespace kavel
