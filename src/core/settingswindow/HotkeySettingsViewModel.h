#pragma once

#include "core/hotkey/HotkeyConfig.h"

#include <QList>
#include <QObject>

#include <array>

namespace kavel {

class ClipboardWatching;
class HotkeyManager;
class KavelSettings;

// The Hotkey tab: the two global shortcuts, the four panel shortcuts and the two watchers'
// switches. Read from the preferences once when the tab is built; every change is written at once.
class HotkeySettingsViewModel : public QObject
{
    Q_OBJECT

public:
    enum class PanelShortcut { swapLanguages, recapture, translateMode, verifyMode };
    static constexpr std::array<PanelShortcut, 4> panelShortcuts {
        PanelShortcut::swapLanguages, PanelShortcut::recapture, PanelShortcut::translateMode, PanelShortcut::verifyMode
    };

    HotkeySettingsViewModel(KavelSettings &settings, HotkeyManager &hotkeyManager, ClipboardWatching &clipboardMonitor,
                            QObject *parent = nullptr);

    bool hotkeyEnabled() const { return m_hotkeyEnabled; }
    bool clipboardMonitoringEnabled() const { return m_clipboardMonitoringEnabled; }
    HotkeyConfig verifyHotkey() const { return m_verifyHotkey; }
    HotkeyConfig translateHotkey() const { return m_translateHotkey; }
    HotkeyConfig panelShortcut(PanelShortcut shortcut) const;
    // Each global shortcut refuses the other; each panel shortcut refuses the other three.
    QList<HotkeyConfig> reservedForVerify() const { return { m_translateHotkey }; }
    QList<HotkeyConfig> reservedForTranslate() const { return { m_verifyHotkey }; }
    QList<HotkeyConfig> reservedForPanelShortcut(PanelShortcut shortcut) const;

    // Writes the switch and starts or stops the watcher at once.
    void setHotkeyEnabled(bool enabled);
    void setClipboardMonitoringEnabled(bool enabled);
    // Through the hotkey manager, which stores it and restarts only if it was running.
    void saveVerifyHotkey(const HotkeyConfig &config);
    void saveTranslateHotkey(const HotkeyConfig &config);
    void savePanelShortcut(PanelShortcut shortcut, const HotkeyConfig &config);

Q_SIGNALS:
    void changed();

private:
    KavelSettings &m_settings;
    HotkeyManager &m_hotkeyManager;
    ClipboardWatching &m_clipboardMonitor;
    bool m_hotkeyEnabled;
    bool m_clipboardMonitoringEnabled;
    HotkeyConfig m_verifyHotkey;
    HotkeyConfig m_translateHotkey;
    std::array<HotkeyConfig, 4> m_panelShortcuts;
};

} // namespace kavel
