#pragma once

#include <QList>

#include <chrono>

namespace kavel {

// What is known once the saved session has been restored.
struct LaunchFacts
{
    bool onboardingDone = false;
    bool hasAccessibilityPermission = false;
    bool hotkeyEnabled = true;
    bool isAuthenticated = false;
    bool hasPromptedAccessibility = false;
};

struct LaunchAction
{
    enum class Kind {
        showOnboarding,
        showAuthenticationWindowIfNeeded,
        showAccessibilityPermission,
        startHotkeyManager
    };

    Kind kind;
    std::chrono::milliseconds delay;

    friend bool operator==(const LaunchAction &, const LaunchAction &) = default;
};

inline constexpr std::chrono::milliseconds kOnboardingDelay { 500 };
inline constexpr std::chrono::milliseconds kAuthenticationWindowDelay { 500 };
inline constexpr std::chrono::milliseconds kAccessibilityWindowDelay { 1000 };
inline constexpr std::chrono::milliseconds kTestHotkeyDelay { 2000 };

// The ordered actions after the restore: the first-run window alone, or the sign-in and
// accessibility windows each when needed, and the hotkey watcher when enabled.
QList<LaunchAction> decideLaunchActions(const LaunchFacts &facts);

} // namespace kavel
