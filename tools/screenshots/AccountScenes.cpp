/*
 * Builds two screenshot scenes over an AccountScreenshotFixture. Each scene pairs a name with a
 * lambda that builds real views over the fixture's in-memory account state and writes PNGs through
 * the given writer. The account scene captures a window while signed out, then opens a second
 * window and signs in while it is open. The onboarding scene walks one view model through its
 * steps and signs in just before the languages step.
 */
#include "AccountScenes.h"

#include "AccountScreenshotFixture.h"
#include "ScreenshotWriter.h"

#include "core/onboarding/OnboardingViewModel.h"
#include "ui/account/AccountSessionWindow.h"
#include "ui/onboarding/OnboardingView.h"

namespace kavel {

ScreenshotScene accountWindowScene()
{
    return { QStringLiteral("account"), [](ScreenshotWriter &writer) {
                AccountScreenshotFixture fixture;
                AccountSessionWindow window(fixture.signIn);
                window.show();
                // The result is kept and later combined so that the signed-in capture still runs
                // even if this one fails.
                bool ok = writer.write(*window.window(), QStringLiteral("account_window"));
                // Signed in from elsewhere, the open window shows the account.
                AccountSessionWindow signedIn(fixture.signIn);
                signedIn.show();
                // The sign-in happens after show, so the capture shows a window that was already
                // open when the account changed.
                fixture.signInForDevelopment();
                return writer.write(*signedIn.window(), QStringLiteral("account_window_signed_in")) && ok;
            } };
}

ScreenshotScene onboardingScene()
{
    return { QStringLiteral("onboarding"), [](ScreenshotWriter &writer) {
                AccountScreenshotFixture fixture;
                OnboardingViewModel viewModel(
                    { fixture.manager, fixture.settings, fixture.accessibility, fixture.scheduler });
                OnboardingView view(viewModel, fixture.signIn);
                view.setWindowTitle(QStringLiteral("Welcome to Kavel"));
                const QStringList names { QStringLiteral("onboarding_1_welcome"),
                                          QStringLiteral("onboarding_2_account"),
                                          QStringLiteral("onboarding_3_languages"),
                                          QStringLiteral("onboarding_4_shortcut"),
                                          QStringLiteral("onboarding_5_accessibility") };
                bool ok = true;
                // Each iteration calls primaryAction until currentStep reaches step. names holds
                // five entries and is read with at(step), so totalSteps must not exceed five.
                for (int step = 0; step < OnboardingViewModel::totalSteps; ++step) {
                    if (step == OnboardingViewModel::languages) {
                        fixture.signInForDevelopment();
                    }
                    while (viewModel.currentStep() < step) {
                        viewModel.primaryAction();
                    }
                    // write is evaluated before ok, so every step is captured even after a failed
                    // write.
                    ok = writer.write(view, names.at(step)) && ok;
                }
                return ok;
            } };
}

} // namespace kavel
