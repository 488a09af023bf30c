/*
 * Declares the tab widget that edits shortcuts through a HotkeySettingsViewModel held by
 * reference, so the view model must outlive the tab. The recorder services are stored by value and
 * handed to each row that addShortcutRow builds, together with the hotkeys that row must not take
 * and the callback that saves its choice.
 */
#pragma once

#include "core/hotkey/HotkeyRecorder.h"
#include "core/settingswindow/HotkeySettingsViewModel.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QVBoxLayout;

namespace kavel {

class HotkeyRecorderView;

// The global and panel shortcuts, and the hotkey and clipboard switches.
class HotkeySettingsTab : public QWidget
{
    Q_OBJECT

public:
    HotkeySettingsTab(HotkeySettingsViewModel &viewModel, HotkeyRecorder::Services recorderServices,
                      QWidget *parent = nullptr);

private:
    using PanelShortcut = HotkeySettingsViewModel::PanelShortcut;

    HotkeyRecorderView *addShortcutRow(QVBoxLayout *section, const QString &title, const HotkeyConfig &config,
                                       QList<HotkeyConfig> reservedHotkeys, HotkeyRecorder::SaveCallback onSave);
    void render();

    HotkeySettingsViewModel &m_viewModel;
    HotkeyRecorder::Services m_recorderServices;
    HotkeyRecorderView *m_verifyRecorder;
    HotkeyRecorderView *m_translateRecorder;
    // Starts as four null pointers until the rows are built.
    std::array<HotkeyRecorderView *, 4> m_panelRecorders {};
    QCheckBox *m_hotkeyEnabled;
    QCheckBox *m_clipboardMonitoring;
};

} // namespace kavel
