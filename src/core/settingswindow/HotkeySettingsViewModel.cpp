/*
 * Backs the Hotkey tab with values cached in the constructor. The two switch setters store the
 * flag and start or stop their watcher. Global shortcuts are handed to the hotkey manager. The
 * four panel shortcuts sit in an array indexed by the PanelShortcut enum and are each written
 * through their own settings setter. Every change emits changed().
 */
#include "core/settingswindow/HotkeySettingsViewModel.h"

#include "core/hotkey/HotkeyManager.h"
#include "core/settings/KavelSettings.h"

namespace kavel {

namespace {

// Relies on the enum order matching the constructor's initialisation order of m_panelShortcuts;
// for example, verifyMode maps to index 3, the verify-mode shortcut.
std::size_t indexOf(HotkeySettingsViewModel::PanelShortcut shortcut)
{
    return static_cast<std::size_t>(shortcut);
}

} // namespace

HotkeySettingsViewModel::HotkeySettingsViewModel(KavelSettings &settings, HotkeyManager &hotkeyManager,
                                                 ClipboardWatching &clipboardMonitor, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_hotkeyManager(hotkeyManager)
    , m_clipboardMonitor(clipboardMonitor)
    , m_hotkeyEnabled(settings.hotkeyEnabled())
    , m_clipboardMonitoringEnabled(settings.clipboardMonitoringEnabled())
    , m_verifyHotkey(settings.currentHotkey())
    , m_translateHotkey(settings.currentTranslateHotkey())
    , m_panelShortcuts { settings.swapLanguagesShortcut(), settings.recaptureShortcut(),
                         settings.translateModeShortcut(), settings.verifyModeShortcut() }
{ }

HotkeyConfig HotkeySettingsViewModel::panelShortcut(PanelShortcut shortcut) const
{
    return m_panelShortcuts[indexOf(shortcut)];
}

QList<HotkeyConfig> HotkeySettingsViewModel::reservedForPanelShortcut(PanelShortcut shortcut) const
{
    QList<HotkeyConfig> others;
    // For recapture this yields the swap, translate-mode and verify-mode shortcuts, in enum order.
    for (const PanelShortcut other : panelShortcuts) {
        if (other != shortcut) {
            others.append(panelShortcut(other));
        }
    }
    return others;
}

void HotkeySettingsViewModel::setHotkeyEnabled(bool enabled)
{
    m_hotkeyEnabled = enabled;
    m_settings.setHotkeyEnabled(enabled);
    // The flag is written before the manager starts, so the stored preference matches the switch
    // even if starting has no effect.
    if (enabled) {
        m_hotkeyManager.start();
    } else {
        m_hotkeyManager.stop();
    }
    Q_EMIT changed();
}

void HotkeySettingsViewModel::setClipboardMonitoringEnabled(bool enabled)
{
    m_clipboardMonitoringEnabled = enabled;
    m_settings.setClipboardMonitoringEnabled(enabled);
    if (enabled) {
        m_clipboardMonitor.startMonitoring();
    } else {
        m_clipboardMonitor.stopMonitoring();
    }
    Q_EMIT changed();
}

void HotkeySettingsViewModel::saveVerifyHotkey(const HotkeyConfig &config)
{
    // Unlike the panel shortcuts, nothing is written to the settings here directly; the manager
    // receives the new config.
    m_verifyHotkey = config;
    m_hotkeyManager.updateVerifyConfig(config);
    Q_EMIT changed();
}

void HotkeySettingsViewModel::saveTranslateHotkey(const HotkeyConfig &config)
{
    m_translateHotkey = config;
    m_hotkeyManager.updateTranslateConfig(config);
    Q_EMIT changed();
}

void HotkeySettingsViewModel::savePanelShortcut(PanelShortcut shortcut, const HotkeyConfig &config)
{
    // The cache is updated first, so getters and reservedForPanelShortcut reflect the new value
    // before it is stored.
    m_panelShortcuts[indexOf(shortcut)] = config;
    // A new PanelShortcut value needs an entry here, in panelShortcuts, in the array size and in
    // the constructor's list, in the same order.
    switch (shortcut) {
    case PanelShortcut::swapLanguages:
        m_settings.setSwapLanguagesShortcut(config);
        break;
    case PanelShortcut::recapture:
        m_settings.setRecaptureShortcut(config);
        break;
    case PanelShortcut::translateMode:
        m_settings.setTranslateModeShortcut(config);
        break;
    case PanelShortcut::verifyMode:
        m_settings.setVerifyModeShortcut(config);
        break;
    }
    Q_EMIT changed();
}

} // namespace kavel
