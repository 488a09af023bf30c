/*
 * Declares the settings facade that turns raw PreferenceStore entries into typed preferences. Each
 * getter and setter pair works on one store key. The private helpers hold the shared fallback
 * rules for languages, Booleans and shortcuts.
 */
#pragma once

#include "core/hotkey/HotkeyConfig.h"
#include "core/settings/Language.h"

#include <QString>

#include <functional>

namespace kavel {

class PreferenceStore;

// Read-through access to every user preference: each read asks the store, each write goes to it
// at once, so values written elsewhere are seen by the next read.
class KavelSettings
{
public:
    using SystemLanguage = std::function<Language()>;

    // The store must outlive this object. systemLanguage supplies the native language whenever
    // none is stored.
    KavelSettings(PreferenceStore &defaults, SystemLanguage systemLanguage);

    // The process's settings over the standard preference domain.
    static KavelSettings &shared();

    Language targetLanguage() const;
    void setTargetLanguage(Language language);
    Language nativeLanguage() const;
    void setNativeLanguage(Language language);

    bool hasCompletedOnboarding() const;
    void setHasCompletedOnboarding(bool value);
    bool translationHistoryEnabled() const;
    void setTranslationHistoryEnabled(bool value);
    bool hasPromptedAccessibility() const;
    void setHasPromptedAccessibility(bool value);
    bool hotkeyEnabled() const;
    void setHotkeyEnabled(bool value);
    bool autoTranslateOnCapture() const;
    void setAutoTranslateOnCapture(bool value);
    bool clipboardMonitoringEnabled() const;
    void setClipboardMonitoringEnabled(bool value);

    HotkeyConfig currentHotkey() const;
    void setCurrentHotkey(const HotkeyConfig &config);
    HotkeyConfig currentTranslateHotkey() const;
    void setCurrentTranslateHotkey(const HotkeyConfig &config);
    HotkeyConfig swapLanguagesShortcut() const;
    void setSwapLanguagesShortcut(const HotkeyConfig &config);
    HotkeyConfig recaptureShortcut() const;
    void setRecaptureShortcut(const HotkeyConfig &config);
    HotkeyConfig translateModeShortcut() const;
    void setTranslateModeShortcut(const HotkeyConfig &config);
    HotkeyConfig verifyModeShortcut() const;
    void setVerifyModeShortcut(const HotkeyConfig &config);

    // Gives callers the underlying store, for example to connect to its changed signal. The store
    // stays writable even through a const KavelSettings.
    PreferenceStore &defaults() const { return m_defaults; }

private:
    std::optional<Language> storedLanguage(const QString &key) const;
    bool boolDefaultingToTrue(const QString &key) const;
    bool boolDefaultingToFalse(const QString &key) const;
    HotkeyConfig loadShortcut(const QString &key, const HotkeyConfig &defaultConfig) const;
    void saveShortcut(const HotkeyConfig &config, const QString &key);

    // Not owned.
    PreferenceStore &m_defaults;
    // Called lazily on each fallback, so a change in the system language shows up on the next
    // read.
    SystemLanguage m_systemLanguage;
};

} // namespace kavel
