#pragma once

#include "core/settings/LanguagePair.h"

#include <QObject>

namespace kavel {

class AccessibilityApi;
class AuthStateManager;
class KavelSettings;
class Scheduler;

// The first-run flow: five steps (welcome, account, languages, shortcut, accessibility), the
// language choice, the permission status and the finish that needs a signed-in account.
class OnboardingViewModel : public QObject
{
    Q_OBJECT

public:
    enum Step { welcome, account, languages, shortcut, accessibility };
    static constexpr int totalSteps = 5;
    // How long after "Grant Permission" the trust is read again.
    static constexpr std::chrono::seconds grantRecheckDelay { 1 };

    struct Dependencies
    {
        AuthStateManager &stateManager;
        KavelSettings &settings;
        AccessibilityApi &accessibility;
        Scheduler &scheduler;
    };

    explicit OnboardingViewModel(Dependencies dependencies, QObject *parent = nullptr);

    int currentStep() const { return m_currentStep; }
    bool showsBack() const { return m_currentStep >= 1; }
    // "Get Started", "Next" or "Finish".
    QString primaryTitle() const;
    bool isPrimaryEnabled() const;
    Language nativeLanguage() const { return m_languages.native(); }
    Language targetLanguage() const { return m_languages.target(); }
    bool accessibilityGranted() const { return m_accessibilityGranted; }
    // The shortcut step's sentence with the current hotkeys as Markdown bold.
    QString shortcutText() const;
    QString translateShortcutFootnote() const;

    void goBack();
    // "Get Started", "Next" or "Finish", as the step has it.
    void primaryAction();
    // After a sign-in on the account step, the flow moves on by itself.
    void advanceFromAccountStep();
    void setNativeLanguage(Language language);
    void setTargetLanguage(Language language);
    void grantPermission();
    void checkAgain();
    // Needs a signed-in account; marks the onboarding done and asks to be dismissed.
    void finishOnboarding();

Q_SIGNALS:
    void changed();
    void dismissRequested();

private:
    void setCurrentStep(int step);
    void setAccessibilityGranted(bool granted);

    Dependencies m_deps;
    LanguagePair m_languages;
    int m_currentStep = welcome;
    bool m_accessibilityGranted = false;
};

} // namespace kavel
