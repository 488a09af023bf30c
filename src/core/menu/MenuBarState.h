#pragma once

#include "core/settings/Language.h"

#include <QObject>
#include <QString>

namespace kavel {

class KavelSettings;
class LaunchAtLoginManager;
class PanelManaging;

// What the tray menu shows, mirrored from the preferences and recomputed on every change of them,
// so choices made in the settings window, the onboarding or the menu itself show at once.
class MenuBarState : public QObject
{
    Q_OBJECT

public:
    // `panel` may be null in a build without the panel: nothing is synced then.
    MenuBarState(KavelSettings &settings, LaunchAtLoginManager &launchAtLogin, PanelManaging *panel,
                 QObject *parent = nullptr);

    Language sourceLanguage() const { return m_sourceLanguage; }
    Language targetLanguage() const { return m_targetLanguage; }
    QString verifyHotkeyDisplay() const { return m_verifyHotkeyDisplay; }
    QString translateHotkeyDisplay() const { return m_translateHotkeyDisplay; }
    bool launchAtLogin() const { return m_launchAtLogin; }

    // Both never end equal: the other side moves to the first other language.
    void setSourceLanguage(Language language);
    void setTargetLanguage(Language language);
    // Changes the registration; the shown value follows only when that succeeded.
    void setLaunchAtLogin(bool enabled);

    // The shortcut's display text while global hotkeys are on, else empty.
    static QString formatVerifyHotkeyDisplay(const KavelSettings &settings);
    static QString formatTranslateHotkeyDisplay(const KavelSettings &settings);

Q_SIGNALS:
    void sourceLanguageChanged();
    void targetLanguageChanged();
    void verifyHotkeyDisplayChanged();
    void translateHotkeyDisplayChanged();
    void launchAtLoginChanged();

private:
    void defaultsDidChange();
    void assignSource(Language language);
    void assignTarget(Language language);
    void assignLaunchAtLogin(bool value);

    KavelSettings &m_settings;
    LaunchAtLoginManager &m_launchAtLoginManager;
    PanelManaging *m_panel;
    Language m_sourceLanguage = Language::english;
    Language m_targetLanguage = Language::swedish;
    QString m_verifyHotkeyDisplay;
    QString m_translateHotkeyDisplay;
    bool m_launchAtLogin = false;
};

} // namespace kavel
