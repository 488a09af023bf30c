#pragma once

#include "core/hotkey/HotkeyRecorder.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace kavel {

class ShortcutKeycaps;

// The control that shows a shortcut as keycaps and records a new one: "Record New Shortcut",
// then the prompt and "Cancel" while recording, then "Cancel" and "Save".
class HotkeyRecorderView : public QWidget
{
    Q_OBJECT

public:
    HotkeyRecorderView(HotkeyRecorder::Services services, const HotkeyConfig &config,
                       QList<HotkeyConfig> reservedHotkeys, HotkeyRecorder::SaveCallback onSave = {},
                       QWidget *parent = nullptr);

    HotkeyRecorder &recorder() { return m_recorder; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void render();

    HotkeyRecorder m_recorder;
    ShortcutKeycaps *m_keycaps;
    QLabel *m_prompt;
    QPushButton *m_record;
    QPushButton *m_cancel;
    QPushButton *m_save;
};

} // namespace kavel
