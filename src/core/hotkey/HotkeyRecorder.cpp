/*
 * Records a shortcut through a local key monitor that consumes the first key-down carrying
 * Command, Control, Option or Function that is not reserved, and then removes itself. The normal
 * sequence is startRecording, then onKeyDown, then save or cancel; save hands the result to the
 * owner's callback, or without one to settings and the manager's verify hotkey. removeMonitor and
 * resumeMonitor pause and resume observation without changing state, and every state change emits
 * changed().
 */
#include "core/hotkey/HotkeyRecorder.h"

#include "core/hotkey/HotkeyManager.h"
#include "core/hotkey/HotkeyShortcutMatcher.h"
#include "core/settings/KavelSettings.h"

#include <algorithm>
#include <array>

namespace kavel {

namespace {

// Keeps bits 16 to 31 of the event flags before any reserved check.
constexpr quint64 kDeviceIndependentFlagsMask = 0xffff0000;
// H, Q, W, M and Tab: hiding, quitting, closing, minimising and switching windows.
constexpr std::array<quint16, 5> kCommandReservedKeys { 4, 12, 13, 46, 48 };
// Shift is left out, so Shift alone never qualifies: Shift+A passes through and recording
// continues.
constexpr quint64 kQualifyingModifiers
    = ModifierFlag::command | ModifierFlag::control | ModifierFlag::option | ModifierFlag::function;

} // namespace

HotkeyRecorder::HotkeyRecorder(Services services, HotkeyConfig config, QList<HotkeyConfig> reservedHotkeys,
                               SaveCallback onSave, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_reservedHotkeys(std::move(reservedHotkeys))
    , m_onSave(std::move(onSave))
    , m_currentConfig(config)
{ }

HotkeyRecorder::~HotkeyRecorder()
{
    removeMonitor();
}

// Example: Command+Shift+Q is reserved, because Command is present and Q's code is in the list,
// even though Shift is also held.
bool HotkeyRecorder::isReservedShortcut(quint16 keyCode, quint64 modifiers, const QList<HotkeyConfig> &reservedHotkeys)
{
    const quint64 flags = modifiers & kDeviceIndependentFlagsMask;
    if (HotkeyShortcutMatcher::isReservedRecorderShortcut(keyCode, flags, reservedHotkeys)) {
        return true;
    }
    return (flags & ModifierFlag::command)
        && std::ranges::find(kCommandReservedKeys, keyCode) != kCommandReservedKeys.end();
}

void HotkeyRecorder::startRecording()
{
    // Removing first means a repeated startRecording never leaves two monitors installed.
    removeMonitor();
    m_isRecording = true;
    m_recordedConfig.reset();
    installMonitor();
    Q_EMIT changed();
}

void HotkeyRecorder::installMonitor()
{
    // Captures a raw this; removeMonitor in the destructor ends the callbacks before the object
    // goes away.
    m_eventMonitor = m_services.keyEvents.addLocalMonitor([this](const KeyEvent &event) { return onKeyDown(event); });
}

void HotkeyRecorder::resumeMonitor()
{
    if (m_isRecording && !m_eventMonitor) {
        installMonitor();
    }
}

void HotkeyRecorder::cancel()
{
    if (m_isRecording) {
        removeMonitor();
        m_isRecording = false;
    }
    m_recordedConfig.reset();
    Q_EMIT changed();
}

void HotkeyRecorder::save()
{
    if (!m_recordedConfig) {
        return;
    }
    const HotkeyConfig config = *m_recordedConfig;
    m_currentConfig = config;
    m_recordedConfig.reset();
    Q_EMIT changed();
    // A callback replaces the default path entirely, so settings and the manager are not touched
    // here.
    if (m_onSave) {
        m_onSave(config);
        return;
    }
    m_services.settings.setCurrentHotkey(config);
    m_services.hotkeyManager.updateVerifyConfig(config);
}

void HotkeyRecorder::removeMonitor()
{
    if (m_eventMonitor) {
        m_services.keyEvents.removeMonitor(*m_eventMonitor);
        m_eventMonitor.reset();
    }
}

bool HotkeyRecorder::onKeyDown(const KeyEvent &event)
{
    if (!(event.modifierFlags & kQualifyingModifiers)) {
        // Returning false passes the key to the window and keeps recording, both for plain keys
        // and for reserved combinations.
        return false;
    }
    if (isReservedShortcut(event.keyCode, event.modifierFlags, m_reservedHotkeys)) {
        return false;
    }
    const quint64 modifiers = event.modifierFlags & ModifierFlag::deviceIndependentMask;
    removeMonitor();
    m_isRecording = false;
    m_recordedConfig = HotkeyConfig { event.keyCode, modifiers };
    Q_EMIT changed();
    return true;
}

} // namespace kavel
