/*
 * Builds the hotkey settings tab from a HotkeySettingsViewModel: two global shortcut recorders,
 * one recorder per entry in panelShortcuts, and two checkboxes. Each recorder saves through a
 * callback into the matching save method of the view model. On every changed signal, render
 * updates the checkboxes with their signals blocked. It also re-sends each recorder the reserved
 * list the view model currently gives for it.
 */
#include "ui/settings/HotkeySettingsTab.h"

#include "ui/settings/HotkeyRecorderView.h"
#include "ui/settings/SettingsLayout.h"
#include "ui/settings/SettingsText.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kavel {

namespace {

constexpr int kRowSpacing = 8;
constexpr double kSubheadlineScale = 11.0 / 13.0;

// Gives the row title for each panel shortcut. Q_UNREACHABLE marks any value outside the listed
// cases as impossible, and the final return only gives that path a value.
QString panelShortcutTitle(HotkeySettingsViewModel::PanelShortcut shortcut)
{
    switch (shortcut) {
    case HotkeySettingsViewModel::PanelShortcut::swapLanguages:
        return QStringLiteral("Swap languages");
    case HotkeySettingsViewModel::PanelShortcut::recapture:
        return QStringLiteral("Recapture text");
    case HotkeySettingsViewModel::PanelShortcut::translateMode:
        return QStringLiteral("Switch to Translate mode");
    case HotkeySettingsViewModel::PanelShortcut::verifyMode:
        return QStringLiteral("Switch to Verify mode");
    }
    Q_UNREACHABLE();
    return QString();
}

} // namespace

using SettingsLayout::addSection;

HotkeySettingsTab::HotkeySettingsTab(HotkeySettingsViewModel &viewModel, HotkeyRecorder::Services recorderServices,
                                     QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_recorderServices(recorderServices)
    , m_hotkeyEnabled(new QCheckBox(QStringLiteral("Enable global hotkey"), this))
    , m_clipboardMonitoring(new QCheckBox(QStringLiteral("Enable clipboard monitoring"), this))
{
    auto *column = new QVBoxLayout(this);

    QVBoxLayout *global = addSection(column, QStringLiteral("Global Shortcuts"), this);
    // The save callbacks capture this and call into m_viewModel, so a recorder's save writes
    // straight to the view model.
    m_verifyRecorder = addShortcutRow(global, QStringLiteral("Verify shortcut"), viewModel.verifyHotkey(),
                                      viewModel.reservedForVerify(),
                                      [this](const HotkeyConfig &config) { m_viewModel.saveVerifyHotkey(config); });
    m_translateRecorder = addShortcutRow(
        global, QStringLiteral("Translate shortcut"), viewModel.translateHotkey(), viewModel.reservedForTranslate(),
        [this](const HotkeyConfig &config) { m_viewModel.saveTranslateHotkey(config); });
    // The checkbox sits in the column below the Global Shortcuts section rather than inside it.
    column->addWidget(m_hotkeyEnabled);
    column->addWidget(SettingsText::caption(
        QStringLiteral("Configure separate global shortcuts for verify and translate actions."), this));

    QVBoxLayout *panel = addSection(column, QStringLiteral("Panel Shortcuts"), this);
    for (const PanelShortcut shortcut : HotkeySettingsViewModel::panelShortcuts) {
        // Recorders are stored by the shortcut's numeric value, so each value in panelShortcuts
        // must be a valid index into m_panelRecorders. The lambda captures the shortcut by value
        // so each row saves its own shortcut.
        m_panelRecorders[static_cast<std::size_t>(shortcut)] = addShortcutRow(
            panel, panelShortcutTitle(shortcut), viewModel.panelShortcut(shortcut),
            viewModel.reservedForPanelShortcut(shortcut),
            [this, shortcut](const HotkeyConfig &config) { m_viewModel.savePanelShortcut(shortcut, config); });
    }
    column->addWidget(m_clipboardMonitoring);
    column->addWidget(SettingsText::caption(
        QStringLiteral("When enabled, copying the same text twice opens Translate and runs it automatically."), this));
    column->addStretch();

    connect(m_hotkeyEnabled, &QCheckBox::toggled, &viewModel, &HotkeySettingsViewModel::setHotkeyEnabled);
    connect(m_clipboardMonitoring, &QCheckBox::toggled, &viewModel,
            &HotkeySettingsViewModel::setClipboardMonitoringEnabled);
    connect(&viewModel, &HotkeySettingsViewModel::changed, this, &HotkeySettingsTab::render);
    render();
}

// Adds a title above a recorder view in its own sub-column and returns the recorder, so the caller
// can keep it for render.
HotkeyRecorderView *HotkeySettingsTab::addShortcutRow(QVBoxLayout *section, const QString &title,
                                                      const HotkeyConfig &config, QList<HotkeyConfig> reservedHotkeys,
                                                      HotkeyRecorder::SaveCallback onSave)
{
    auto *titleLabel = new QLabel(title, this);
    SettingsText::scaleFont(titleLabel, kSubheadlineScale);
    auto *recorder
        = new HotkeyRecorderView(m_recorderServices, config, std::move(reservedHotkeys), std::move(onSave), this);
    // The title also becomes the recorder's accessible name, so assistive tools can name the
    // control.
    recorder->setAccessibleName(title);
    auto *row = new QVBoxLayout;
    row->setSpacing(kRowSpacing);
    row->addWidget(titleLabel);
    row->addWidget(recorder);
    section->addLayout(row);
    return recorder;
}

void HotkeySettingsTab::render()
{
    // Blocked so that setting the boxes from the view model does not emit toggled and call the
    // setters back.
    const QSignalBlocker hotkeyBlocker(m_hotkeyEnabled);
    m_hotkeyEnabled->setChecked(m_viewModel.hotkeyEnabled());
    const QSignalBlocker clipboardBlocker(m_clipboardMonitoring);
    m_clipboardMonitoring->setChecked(m_viewModel.clipboardMonitoringEnabled());
    // Reserved lists are fetched from the view model on every render; at construction the
    // recorders received only the lists current at that time.
    m_verifyRecorder->recorder().setReservedHotkeys(m_viewModel.reservedForVerify());
    m_translateRecorder->recorder().setReservedHotkeys(m_viewModel.reservedForTranslate());
    for (const PanelShortcut shortcut : HotkeySettingsViewModel::panelShortcuts) {
        m_panelRecorders[static_cast<std::size_t>(shortcut)]->recorder().setReservedHotkeys(
            m_viewModel.reservedForPanelShortcut(shortcut));
    }
}

} // namespace kavel
