/*
 * Mirrors the language pair, the two hotkey labels and launch-at-login into properties with change
 * signals, and refreshes all of them on every PreferenceStore change. Each assign helper emits
 * only when the value really changes, so repeated refreshes stay silent. The language setters
 * write settings and then ask the panel, when one is present, to resync.
 */
#include "core/menu/MenuBarState.h"

#include "core/app/LaunchAtLoginManager.h"
#include "core/hotkey/HotkeyDisplay.h"
#include "core/panel/PanelManaging.h"
#include "core/ports/PreferenceStore.h"
#include "core/settings/KavelSettings.h"
#include "core/settings/LanguagePair.h"

namespace kavel {

MenuBarState::MenuBarState(KavelSettings &settings, LaunchAtLoginManager &launchAtLogin, PanelManaging *panel,
                           QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_launchAtLoginManager(launchAtLogin)
    , m_panel(panel)
    , m_sourceLanguage(settings.nativeLanguage())
    , m_targetLanguage(settings.targetLanguage())
    , m_verifyHotkeyDisplay(formatVerifyHotkeyDisplay(settings))
    , m_translateHotkeyDisplay(formatTranslateHotkeyDisplay(settings))
    , m_launchAtLogin(launchAtLogin.isEnabled())
{
    // The setters' own settings writes also arrive here; the assign helpers compare values before
    // emitting, so matching values emit nothing.
    connect(&settings.defaults(), &PreferenceStore::changed, this, &MenuBarState::defaultsDidChange);
}

QString MenuBarState::formatVerifyHotkeyDisplay(const KavelSettings &settings)
{
    // While hotkeys are disabled, the text is empty, not the shortcut.
    return settings.hotkeyEnabled() ? HotkeyDisplay::displayString(settings.currentHotkey()) : QString();
}

QString MenuBarState::formatTranslateHotkeyDisplay(const KavelSettings &settings)
{
    return settings.hotkeyEnabled() ? HotkeyDisplay::displayString(settings.currentTranslateHotkey()) : QString();
}

void MenuBarState::defaultsDidChange()
{
    assignSource(m_settings.nativeLanguage());
    assignTarget(m_settings.targetLanguage());
    const QString verify = formatVerifyHotkeyDisplay(m_settings);
    if (verify != m_verifyHotkeyDisplay) {
        m_verifyHotkeyDisplay = verify;
        Q_EMIT verifyHotkeyDisplayChanged();
    }
    const QString translate = formatTranslateHotkeyDisplay(m_settings);
    if (translate != m_translateHotkeyDisplay) {
        m_translateHotkeyDisplay = translate;
        Q_EMIT translateHotkeyDisplayChanged();
    }
    // Launch-at-login is not a preference, so it is read again from the manager on each preference
    // change.
    assignLaunchAtLogin(m_launchAtLoginManager.isEnabled());
}

void MenuBarState::setSourceLanguage(Language language)
{
    // Judged before the write: with no stored target, the write alone moves the default target.
    const bool clashes = m_targetLanguage == language;
    assignSource(language);
    m_settings.setNativeLanguage(language);
    if (clashes) {
        const Language target = LanguagePair::firstOtherThan(language);
        assignTarget(target);
        m_settings.setTargetLanguage(target);
    }
    if (m_panel) {
        m_panel->syncLanguagesFromSettings();
    }
}

void MenuBarState::setTargetLanguage(Language language)
{
    const bool clashes = m_sourceLanguage == language;
    assignTarget(language);
    m_settings.setTargetLanguage(language);
    if (clashes) {
        const Language source = LanguagePair::firstOtherThan(language);
        assignSource(source);
        m_settings.setNativeLanguage(source);
    }
    if (m_panel) {
        m_panel->syncLanguagesFromSettings();
    }
}

void MenuBarState::setLaunchAtLogin(bool enabled)
{
    // This call changes the registration itself; the mirrored value is assigned only when
    // setEnabled returns false.
    if (!m_launchAtLoginManager.setEnabled(enabled)) {
        assignLaunchAtLogin(enabled);
    }
}

void MenuBarState::assignSource(Language language)
{
    // Emitting only on a real change keeps refreshes from defaultsDidChange silent.
    if (language != m_sourceLanguage) {
        m_sourceLanguage = language;
        Q_EMIT sourceLanguageChanged();
    }
}

void MenuBarState::assignTarget(Language language)
{
    if (language != m_targetLanguage) {
        m_targetLanguage = language;
        Q_EMIT targetLanguageChanged();
    }
}

void MenuBarState::assignLaunchAtLogin(bool value)
{
    if (value != m_launchAtLogin) {
        m_launchAtLogin = value;
        Q_EMIT launchAtLoginChanged();
    }
}

} // namespace kavel
