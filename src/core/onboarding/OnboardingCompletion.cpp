/*
 * Ends onboarding by closing the account window, turning global hotkeys on and restarting hotkey
 * watching.
 */
#include "core/onboarding/OnboardingCompletion.h"

#include "core/account/AccountSessionPresenting.h"
#include "core/app/LaunchCollaborators.h"
#include "core/settings/KavelSettings.h"

namespace kavel::OnboardingCompletion {

void complete(AccountSessionPresenting &accountWindow, KavelSettings &settings, HotkeyWatching &hotkeys)
{
    accountWindow.close();
    settings.setHotkeyEnabled(true);
    // HotkeyManager::start returns early while running, so stopping first forces a fresh start
    // that checks trust again and reinstalls its monitors.
    hotkeys.stop();
    hotkeys.start();
}

} // namespace kavel::OnboardingCompletion
