#pragma once

#include "core/settings/LanguagePair.h"

#include <QObject>

#include <optional>

namespace kavel {

class KavelSettings;
class LaunchAtLoginManager;

// The General tab: the language pair, history, auto-translate and launch at login. Read from the
// preferences once when the tab is built; every change is written at once.
class GeneralSettingsViewModel : public QObject
{
    Q_OBJECT

public:
    GeneralSettingsViewModel(KavelSettings &settings, LaunchAtLoginManager &launchAtLogin, QObject *parent = nullptr);

    Language nativeLanguage() const { return m_languages.native(); }
    Language targetLanguage() const { return m_languages.target(); }
    bool historyEnabled() const { return m_historyEnabled; }
    bool autoTranslateOnCapture() const { return m_autoTranslateOnCapture; }
    bool isLaunchAtLoginAvailable() const;
    bool launchAtLogin() const { return m_launchAtLogin; }
    const std::optional<QString> &launchAtLoginError() const { return m_launchAtLoginError; }

    // The two languages are never saved equal: the other one moves to the first other language.
    void setNativeLanguage(Language language);
    void setTargetLanguage(Language language);
    void setHistoryEnabled(bool enabled);
    void setAutoTranslateOnCapture(bool enabled);
    // On failure the message is kept and the value returns to what the system reports.
    void setLaunchAtLogin(bool enabled);

Q_SIGNALS:
    void changed();

private:
    KavelSettings &m_settings;
    LaunchAtLoginManager &m_launchAtLoginManager;
    LanguagePair m_languages;
    bool m_historyEnabled;
    bool m_autoTranslateOnCapture;
    bool m_launchAtLogin;
    std::optional<QString> m_launchAtLoginError;
};

} // namespace kavel
