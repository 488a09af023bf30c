#pragma once

#include "core/hotkey/HotkeyConfig.h"
#include "core/ports/KeyEventSource.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace kavel {

class HotkeyManager;
class KavelSettings;

// Records a new shortcut from the next qualifying key press in this application's own windows.
// States: idle, recording, recorded (a shortcut waiting for Save or Cancel).
class HotkeyRecorder : public QObject
{
    Q_OBJECT

public:
    // Where a save goes when the owner gave no callback: the verify hotkey.
    struct Services
    {
        KeyEventSource &keyEvents;
        KavelSettings &settings;
        HotkeyManager &hotkeyManager;
    };
    using SaveCallback = std::function<void(const HotkeyConfig &)>;

    HotkeyRecorder(Services services, HotkeyConfig config, QList<HotkeyConfig> reservedHotkeys,
                   SaveCallback onSave = {}, QObject *parent = nullptr);
    ~HotkeyRecorder() override;

    // Whether a combination may not be recorded: one of `reservedHotkeys` exactly, or Command (Ctrl on
    // Linux) with H, Q, W, M or Tab whatever else is held.
    static bool isReservedShortcut(quint16 keyCode, quint64 modifiers, const QList<HotkeyConfig> &reservedHotkeys);

    HotkeyConfig currentConfig() const { return m_currentConfig; }
    const std::optional<HotkeyConfig> &recordedConfig() const { return m_recordedConfig; }
    bool isRecording() const { return m_isRecording; }

    // The owner's list follows its own changes (the other global hotkey saved meanwhile).
    void setReservedHotkeys(QList<HotkeyConfig> reservedHotkeys) { m_reservedHotkeys = std::move(reservedHotkeys); }

    void startRecording();
    // Stops recording, or drops the recorded shortcut.
    void cancel();
    // Makes the recorded shortcut current and hands it on; nothing when none is recorded.
    void save();
    // Ends key observation without touching the state (the control left the screen).
    void removeMonitor();
    // Observes keys again when the control comes back on screen still recording.
    void resumeMonitor();

Q_SIGNALS:
    void changed();

private:
    void installMonitor();
    bool onKeyDown(const KeyEvent &event);

    Services m_services;
    QList<HotkeyConfig> m_reservedHotkeys;
    SaveCallback m_onSave;
    HotkeyConfig m_currentConfig;
    std::optional<HotkeyConfig> m_recordedConfig;
    bool m_isRecording = false;
    std::optional<KeyMonitorToken> m_eventMonitor;
};

} // namespace kavel
