/*
 * Drives the five-step first-run flow as a Qt object. The step index, the language pair and the
 * accessibility status change only through setters or actions that emit changed(), so one signal
 * refreshes the view. Moving forward goes through primaryAction(), which is blocked on the account
 * step until the auth state manager reports a sign-in. The last step calls finishOnboarding(),
 * which writes two settings flags and emits dismissRequested().
 */
#include "core/onboarding/OnboardingViewModel.h"

#include "core/account/AuthStateManager.h"
#include "core/hotkey/HotkeyDisplay.h"
#include "core/ports/AccessibilityApi.h"
#include "core/ports/Scheduler.h"
#include "core/settings/KavelSettings.h"

#include <algorithm>

namespace kavel {

OnboardingViewModel::OnboardingViewModel(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(dependencies)
    , m_languages(dependencies.settings)
    , m_accessibilityGranted(dependencies.accessibility.isProcessTrusted(false))
{
    // Accessibility trust is read once at construction without prompting; later reads come only
    // from checkAgain(). A sign-in or sign-out changes isPrimaryEnabled() and the finish, so it is
    // relayed as changed().
    connect(&m_deps.stateManager, &AuthStateManager::isAuthenticatedChanged, this, &OnboardingViewModel::changed);
}

QString OnboardingViewModel::primaryTitle() const
{
    if (m_currentStep == welcome) {
        return QStringLiteral("Get Started");
    }
    // With five steps, steps 1 to 3 read Next and step 4 (accessibility) reads Finish.
    return m_currentStep < totalSteps - 1 ? QStringLiteral("Next") : QStringLiteral("Finish");
}

bool OnboardingViewModel::isPrimaryEnabled() const
{
    // Only the account step without a sign-in disables the button.
    return !(m_currentStep == account && !m_deps.stateManager.isAuthenticated());
}

QString OnboardingViewModel::shortcutText() const
{
    return QStringLiteral("Press **%1** to verify your writing, or **%2** to translate. You can customize the verify "
                          "shortcut below.")
        .arg(HotkeyDisplay::displayString(m_deps.settings.currentHotkey()),
             HotkeyDisplay::displayString(m_deps.settings.currentTranslateHotkey()));
}

QString OnboardingViewModel::translateShortcutFootnote() const
{
    return QStringLiteral("Translate shortcut: %1 (fixed)")
        .arg(HotkeyDisplay::displayString(m_deps.settings.currentTranslateHotkey()));
}

void OnboardingViewModel::goBack()
{
    // On welcome there is nothing to go back to, so the call does nothing.
    if (m_currentStep >= 1) {
        setCurrentStep(m_currentStep - 1);
    }
}

void OnboardingViewModel::primaryAction()
{
    if (!isPrimaryEnabled()) {
        return;
    }
    if (m_currentStep < totalSteps - 1) {
        setCurrentStep(m_currentStep + 1);
    } else {
        finishOnboarding();
    }
}

void OnboardingViewModel::advanceFromAccountStep()
{
    if (m_currentStep == account) {
        // From account (1) this lands on languages (2); the min keeps the step inside 0 to 4.
        setCurrentStep(std::min(m_currentStep + 1, totalSteps - 1));
    }
}

void OnboardingViewModel::setNativeLanguage(Language language)
{
    m_languages.setNative(language);
    Q_EMIT changed();
}

void OnboardingViewModel::setTargetLanguage(Language language)
{
    m_languages.setTarget(language);
    Q_EMIT changed();
}

void OnboardingViewModel::grantPermission()
{
    // The returned trust is ignored here; the answer is read again after grantRecheckDelay, one
    // second.
    m_deps.accessibility.isProcessTrusted(true);
    m_deps.scheduler.after(grantRecheckDelay, this, [this] { checkAgain(); });
}

void OnboardingViewModel::checkAgain()
{
    setAccessibilityGranted(m_deps.accessibility.isProcessTrusted(false));
}

void OnboardingViewModel::finishOnboarding()
{
    // isPrimaryEnabled() is true on the last step, so this check is what stops a signed-out user
    // from finishing.
    if (!m_deps.stateManager.isAuthenticated()) {
        return;
    }
    m_deps.settings.setHasCompletedOnboarding(true);
    m_deps.settings.setHasPromptedAccessibility(true);
    Q_EMIT dismissRequested();
}

void OnboardingViewModel::setCurrentStep(int step)
{
    if (m_currentStep != step) {
        m_currentStep = step;
        Q_EMIT changed();
    }
}

void OnboardingViewModel::setAccessibilityGranted(bool granted)
{
    if (m_accessibilityGranted != granted) {
        m_accessibilityGranted = granted;
        Q_EMIT changed();
    }
}

} // namespace kavel
