#pragma once

namespace kavel {

class AccountSessionPresenting;
class HotkeyWatching;
class KavelSettings;

// What closing the finished onboarding does besides closing its own window: no account window
// stays behind, and the global hotkeys are switched on and restarted with the current settings.
namespace OnboardingCompletion {
void complete(AccountSessionPresenting &accountWindow, KavelSettings &settings, HotkeyWatching &hotkeys);
} // namespace OnboardingCompletion

} // namespace kavel
