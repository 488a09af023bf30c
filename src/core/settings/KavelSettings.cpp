/*
 * Reads and writes each user preference through the PreferenceStore on every call, with no cache,
 * and falls back to a default when a value is missing or unreadable. Languages are stored as their
 * raw code strings, flags as Booleans, and shortcuts as HotkeyConfig JSON bytes. The default
 * target language is derived from the native language. The native language in turn falls back to
 * the system-language callback, so changing one stored value can shift the defaults of others.
 */
#include "core/settings/KavelSettings.h"

#include "core/app/PlatformServices.h"
#include "core/ports/PreferenceStore.h"
#include "core/settings/SettingsKeys.h"

namespace kavel {

// The store is held by reference, not owned, so it must outlive this object. The system-language
// callback runs on every read that finds no stored native language, not once here.
KavelSettings::KavelSettings(PreferenceStore &defaults, SystemLanguage systemLanguage)
    : m_defaults(defaults)
    , m_systemLanguage(std::move(systemLanguage))
{ }

// A function-local static, built on the first call from the platform services' preferences store.
// That store must exist by then and must last until the process exits.
KavelSettings &KavelSettings::shared()
{
    static KavelSettings settings(*platformServices().preferences, &Language::fromSystemLanguage);
    return settings;
}

Language KavelSettings::nativeLanguage() const
{
    // A stored code that matches no language (say "XX") counts as absent, so the system language
    // is used.
    return storedLanguage(SettingsKeys::nativeLanguage).value_or(m_systemLanguage());
}

void KavelSettings::setNativeLanguage(Language language)
{
    // While no target language is stored, this also changes targetLanguage(), whose default is
    // derived from the native language.
    m_defaults.setString(SettingsKeys::nativeLanguage, language.rawValue());
}

Language KavelSettings::targetLanguage() const
{
    if (const auto stored = storedLanguage(SettingsKeys::targetLanguage)) {
        return *stored;
    }
    // Only a Swedish native language defaults the target to English. Any other, English included,
    // defaults it to Swedish: a German native language gives a Swedish target.
    return nativeLanguage() == Language::swedish ? Language::english : Language::swedish;
}

void KavelSettings::setTargetLanguage(Language language)
{
    m_defaults.setString(SettingsKeys::targetLanguage, language.rawValue());
}

bool KavelSettings::hasCompletedOnboarding() const
{
    // Stays false until set; an unreadable stored value also reads as false.
    return boolDefaultingToFalse(SettingsKeys::hasCompletedOnboarding);
}

void KavelSettings::setHasCompletedOnboarding(bool value)
{
    m_defaults.setBoolean(SettingsKeys::hasCompletedOnboarding, value);
}

bool KavelSettings::translationHistoryEnabled() const
{
    // History is on unless explicitly stored as false.
    return boolDefaultingToTrue(SettingsKeys::translationHistoryEnabled);
}

void KavelSettings::setTranslationHistoryEnabled(bool value)
{
    m_defaults.setBoolean(SettingsKeys::translationHistoryEnabled, value);
}

bool KavelSettings::hasPromptedAccessibility() const
{
    return boolDefaultingToFalse(SettingsKeys::hasPromptedAccessibility);
}

void KavelSettings::setHasPromptedAccessibility(bool value)
{
    m_defaults.setBoolean(SettingsKeys::hasPromptedAccessibility, value);
}

bool KavelSettings::hotkeyEnabled() const
{
    return boolDefaultingToTrue(SettingsKeys::hotkeyEnabled);
}

void KavelSettings::setHotkeyEnabled(bool value)
{
    m_defaults.setBoolean(SettingsKeys::hotkeyEnabled, value);
}

bool KavelSettings::autoTranslateOnCapture() const
{
    return boolDefaultingToTrue(SettingsKeys::autoTranslateOnCapture);
}

void KavelSettings::setAutoTranslateOnCapture(bool value)
{
    m_defaults.setBoolean(SettingsKeys::autoTranslateOnCapture, value);
}

bool KavelSettings::clipboardMonitoringEnabled() const
{
    return boolDefaultingToTrue(SettingsKeys::clipboardMonitoringEnabled);
}

void KavelSettings::setClipboardMonitoringEnabled(bool value)
{
    m_defaults.setBoolean(SettingsKeys::clipboardMonitoringEnabled, value);
}

HotkeyConfig KavelSettings::currentHotkey() const
{
    // Stored under the verify-hotkey key, so this and the verify mode shortcut are separate
    // entries.
    return loadShortcut(SettingsKeys::verifyHotkeyConfig, HotkeyConfig::defaultVerifyHotkey);
}

void KavelSettings::setCurrentHotkey(const HotkeyConfig &config)
{
    saveShortcut(config, SettingsKeys::verifyHotkeyConfig);
}

HotkeyConfig KavelSettings::currentTranslateHotkey() const
{
    return loadShortcut(SettingsKeys::translateHotkeyConfig, HotkeyConfig::defaultTranslateHotkey);
}

void KavelSettings::setCurrentTranslateHotkey(const HotkeyConfig &config)
{
    saveShortcut(config, SettingsKeys::translateHotkeyConfig);
}

HotkeyConfig KavelSettings::swapLanguagesShortcut() const
{
    return loadShortcut(SettingsKeys::swapLanguagesShortcut, HotkeyConfig::defaultSwapLanguagesShortcut);
}

void KavelSettings::setSwapLanguagesShortcut(const HotkeyConfig &config)
{
    saveShortcut(config, SettingsKeys::swapLanguagesShortcut);
}

HotkeyConfig KavelSettings::recaptureShortcut() const
{
    return loadShortcut(SettingsKeys::recaptureShortcut, HotkeyConfig::defaultRecaptureShortcut);
}

void KavelSettings::setRecaptureShortcut(const HotkeyConfig &config)
{
    saveShortcut(config, SettingsKeys::recaptureShortcut);
}

HotkeyConfig KavelSettings::translateModeShortcut() const
{
    return loadShortcut(SettingsKeys::translateModeShortcut, HotkeyConfig::defaultTranslateModeShortcut);
}

void KavelSettings::setTranslateModeShortcut(const HotkeyConfig &config)
{
    saveShortcut(config, SettingsKeys::translateModeShortcut);
}

HotkeyConfig KavelSettings::verifyModeShortcut() const
{
    return loadShortcut(SettingsKeys::verifyModeShortcut, HotkeyConfig::defaultVerifyModeShortcut);
}

void KavelSettings::setVerifyModeShortcut(const HotkeyConfig &config)
{
    saveShortcut(config, SettingsKeys::verifyModeShortcut);
}

std::optional<Language> KavelSettings::storedLanguage(const QString &key) const
{
    const auto stored = m_defaults.string(key);
    // Matching is exact and case-sensitive, so a stored "sv" is not Swedish and reads as absent.
    return stored ? Language::fromRawValue(*stored) : std::nullopt;
}

bool KavelSettings::boolDefaultingToTrue(const QString &key) const
{
    // A value that cannot read as a Boolean (a damaged file) counts as absent.
    return m_defaults.boolean(key).value_or(true);
}

bool KavelSettings::boolDefaultingToFalse(const QString &key) const
{
    // Same rule as boolDefaultingToTrue, but an absent or unreadable value reads as false.
    return m_defaults.boolean(key).value_or(false);
}

// A missing entry and bytes that fromJson rejects both yield the default. Nothing is written back,
// so a damaged entry stays stored until the user saves a shortcut.
HotkeyConfig KavelSettings::loadShortcut(const QString &key, const HotkeyConfig &defaultConfig) const
{
    const auto data = m_defaults.data(key);
    if (!data) {
        return defaultConfig;
    }
    return HotkeyConfig::fromJson(*data).value_or(defaultConfig);
}

void KavelSettings::saveShortcut(const HotkeyConfig &config, const QString &key)
{
    // The store writes through at once and emits changed(key), so watchers of the store see the
    // new shortcut.
    m_defaults.setData(key, config.toJson());
}

} // namespace kavel
