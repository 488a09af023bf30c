#pragma once

#include "core/app/LaunchCollaborators.h"
#include "core/hotkey/HotkeyConfig.h"
#include "core/hotkey/HotkeyTriggerAction.h"
#include "core/hotkey/HotkeyTriggerDeduplicator.h"
#include "core/ports/KeyEventSource.h"
#include "core/ports/Scheduler.h"

#include <QObject>

#include <optional>

namespace kavel {

class AccessibilityApi;
class KavelSettings;
class Logger;
class NotificationCenter;
class Workspace;

// Watches key-downs for the verify and translate hotkeys and announces each press with the
// frontmost application's process identifier. Without accessibility trust only this
// application's own key-downs are seen, and trust is polled until it is granted.
class HotkeyManager : public QObject, public HotkeyWatching
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds accessibilityPollInterval { 2000 };

    HotkeyManager(KeyEventSource &keyEvents, AccessibilityApi &accessibility, Workspace &workspace,
                  Scheduler &scheduler, KavelSettings &settings, NotificationCenter &notifications, Logger &logger,
                  QObject *parent = nullptr);
    ~HotkeyManager() override;

    // The process's manager over the installed ports.
    static HotkeyManager &shared();

    void start() override;
    void stop() override;
    bool isRunning() const override { return m_isRunning; }

    HotkeyConfig verifyConfig() const { return m_verifyConfig; }
    HotkeyConfig translateConfig() const { return m_translateConfig; }
    // Replace one hotkey, store it, and restart observation if it was on.
    void updateVerifyConfig(const HotkeyConfig &config);
    void updateTranslateConfig(const HotkeyConfig &config);

private:
    void replaceConfig(HotkeyConfig HotkeyManager::*field, void (KavelSettings::*store)(const HotkeyConfig &),
                       const HotkeyConfig &config);
    void installGlobalMonitor();
    void startAccessibilityPoll();
    void onAccessibilityPollTick();
    void onGlobalKeyDown(const KeyEvent &event);
    bool onLocalKeyDown(const KeyEvent &event);
    std::optional<HotkeyTriggerAction> triggerFor(const KeyEvent &event) const;
    void handleTrigger(HotkeyTriggerAction action, const QString &source, double timestamp);
    void removeObservers();

    KeyEventSource &m_keyEvents;
    AccessibilityApi &m_accessibility;
    Workspace &m_workspace;
    Scheduler &m_scheduler;
    KavelSettings &m_settings;
    NotificationCenter &m_notifications;
    Logger &m_logger;

    HotkeyConfig m_verifyConfig;
    HotkeyConfig m_translateConfig;
    std::optional<KeyMonitorToken> m_globalMonitor;
    std::optional<KeyMonitorToken> m_localMonitor;
    std::optional<TimerId> m_accessibilityPollTimer;
    bool m_isRunning = false;
    HotkeyTriggerDeduplicator m_triggerDeduplicator;
};

} // namespace kavel
