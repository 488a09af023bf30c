/*
 * Backs the General tab with cached values read once in the constructor. Each setter updates the
 * cache, writes to the settings or the launch-at-login manager, then emits changed() so the view
 * re-reads the getters.
 */
#include "core/settingswindow/GeneralSettingsViewModel.h"

#include "core/app/LaunchAtLoginManager.h"
#include "core/settings/KavelSettings.h"

namespace kavel {

GeneralSettingsViewModel::GeneralSettingsViewModel(KavelSettings &settings, LaunchAtLoginManager &launchAtLogin,
                                                   QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_launchAtLoginManager(launchAtLogin)
    , m_languages(settings)
    , m_historyEnabled(settings.translationHistoryEnabled())
    , m_autoTranslateOnCapture(settings.autoTranslateOnCapture())
    , m_launchAtLogin(launchAtLogin.isEnabled())
{ }

bool GeneralSettingsViewModel::isLaunchAtLoginAvailable() const
{
    return m_launchAtLoginManager.isAvailable();
}

void GeneralSettingsViewModel::setNativeLanguage(Language language)
{
    // LanguagePair may also move and store the target, so the getters can report two changed
    // values after one call.
    m_languages.setNative(language);
    Q_EMIT changed();
}

void GeneralSettingsViewModel::setTargetLanguage(Language language)
{
    m_languages.setTarget(language);
    Q_EMIT changed();
}

void GeneralSettingsViewModel::setHistoryEnabled(bool enabled)
{
    m_historyEnabled = enabled;
    m_settings.setTranslationHistoryEnabled(enabled);
    Q_EMIT changed();
}

void GeneralSettingsViewModel::setAutoTranslateOnCapture(bool enabled)
{
    m_autoTranslateOnCapture = enabled;
    m_settings.setAutoTranslateOnCapture(enabled);
    Q_EMIT changed();
}

void GeneralSettingsViewModel::setLaunchAtLogin(bool enabled)
{
    // A success returns nullopt and so clears any earlier error message.
    m_launchAtLoginError = m_launchAtLoginManager.setEnabled(enabled);
    // For example, when enabling fails, the switch shows what the manager still reports, typically
    // off, instead of the requested true.
    m_launchAtLogin = m_launchAtLoginError ? m_launchAtLoginManager.isEnabled() : enabled;
    Q_EMIT changed();
}

} // namespace kavel
