/*
 * Wraps a HotkeyRecorder in a row of keycaps, a prompt and buttons. The buttons call the
 * recorder's start, cancel and save actions, and the recorder's changed signal triggers render.
 * render sets every widget's visibility from two facts: whether it is recording and whether a
 * recorded config is waiting. The recorder's monitor runs only while the view is shown.
 */
#include "ui/settings/HotkeyRecorderView.h"

#include "core/hotkey/HotkeyDisplay.h"
#include "ui/settings/ShortcutKeycaps.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kavel {

namespace {
constexpr int kSpacing = 12;
// Applied to the prompt's font, so a 13-point font becomes 11 points.
constexpr double kSubheadlineScale = 11.0 / 13.0;
} // namespace

HotkeyRecorderView::HotkeyRecorderView(HotkeyRecorder::Services services, const HotkeyConfig &config,
                                       QList<HotkeyConfig> reservedHotkeys, HotkeyRecorder::SaveCallback onSave,
                                       QWidget *parent)
    : QWidget(parent)
    , m_recorder(services, config, std::move(reservedHotkeys), std::move(onSave))
    , m_keycaps(new ShortcutKeycaps(this))
    , m_prompt(new QLabel(QStringLiteral("Press your desired shortcut..."), this))
    , m_record(new QPushButton(QStringLiteral("Record New Shortcut"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_save(new QPushButton(QStringLiteral("Save"), this))
{
    QFont promptFont = m_prompt->font();
    promptFont.setPointSizeF(promptFont.pointSizeF() * kSubheadlineScale);
    m_prompt->setFont(promptFont);
    QPalette promptPalette = m_prompt->palette();
    // The prompt takes the palette's highlight colour for its text.
    promptPalette.setColor(QPalette::WindowText, promptPalette.color(QPalette::Highlight));
    m_prompt->setPalette(promptPalette);
    m_save->setDefault(true);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    row->addWidget(m_keycaps);
    row->addWidget(m_prompt);
    row->addWidget(m_record);
    row->addWidget(m_cancel);
    row->addWidget(m_save);
    row->addStretch();

    connect(m_record, &QPushButton::clicked, &m_recorder, &HotkeyRecorder::startRecording);
    connect(m_cancel, &QPushButton::clicked, &m_recorder, &HotkeyRecorder::cancel);
    connect(m_save, &QPushButton::clicked, &m_recorder, &HotkeyRecorder::save);
    connect(&m_recorder, &HotkeyRecorder::changed, this, &HotkeyRecorderView::render);
    render();
}

void HotkeyRecorderView::render()
{
    const bool recording = m_recorder.isRecording();
    // A recorded config counts only once recording has stopped, which gives three states. Idle
    // shows Record with the current shortcut. Recording shows the prompt and Cancel. Recorded
    // shows Cancel and Save, with the new shortcut in the keycaps.
    const bool recorded = !recording && m_recorder.recordedConfig().has_value();
    m_keycaps->setRecording(recording);
    m_keycaps->setParts(
        HotkeyDisplay::displayParts(recorded ? *m_recorder.recordedConfig() : m_recorder.currentConfig()));
    m_prompt->setVisible(recording);
    m_record->setVisible(!recording && !recorded);
    m_cancel->setVisible(recording || recorded);
    m_save->setVisible(recorded);
}

void HotkeyRecorderView::showEvent(QShowEvent *event)
{
    // Show resumes the recorder's monitor and hide removes it, so the monitor is active only while
    // the view is visible.
    m_recorder.resumeMonitor();
    QWidget::showEvent(event);
}

void HotkeyRecorderView::hideEvent(QHideEvent *event)
{
    m_recorder.removeMonitor();
    QWidget::hideEvent(event);
}

} // namespace kavel
