#pragma once

#include "core/app/LaunchCollaborators.h"
#include "core/clipboard/ClipboardDoubleCopyDetector.h"
#include "core/ports/Scheduler.h"

#include <QObject>

#include <optional>

namespace kavel {

class Clipboard;
class NotificationCenter;
class Workspace;

// Posts "ClipboardMonitor.doubleCopyDetected" when the same text is copied twice in a short time.
// The clipboard is looked at on a fixed grid of ticks from the start of monitoring; several
// writes between two ticks count as one, carrying the text present at the tick. Where the
// clipboard announces its changes, a tick is armed only by a change, so an idle monitor never
// wakes; otherwise every tick polls. Paused while the computer sleeps.
class ClipboardMonitor : public QObject, public ClipboardWatching
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultPollInterval { 500 };
    static constexpr double defaultTimeWindow = 10.0;

    ClipboardMonitor(Clipboard &clipboard, Workspace &workspace, Scheduler &scheduler,
                     NotificationCenter &notificationCenter,
                     std::chrono::milliseconds pollInterval = defaultPollInterval,
                     double timeWindow = defaultTimeWindow, QObject *parent = nullptr);
    ~ClipboardMonitor() override;

    // The process's monitor over the installed ports.
    static ClipboardMonitor &shared();

    void startMonitoring() override;
    void stopMonitoring() override;
    bool isMonitoring() const { return m_isMonitoring; }

private:
    void onClipboardChanged();
    void onWillSleep();
    void onDidWake();
    void poll();
    void cancelTimer();

    Clipboard &m_clipboard;
    Scheduler &m_scheduler;
    NotificationCenter &m_notificationCenter;
    std::chrono::milliseconds m_pollInterval;
    ClipboardDoubleCopyDetector m_detector;
    bool m_isMonitoring = false;
    std::optional<TimerId> m_timer;
    std::chrono::milliseconds m_startedAt { 0 };
    qint64 m_lastChangeCount = 0;
    bool m_shouldResumeMonitoringAfterWake = false;
};

} // namespace kavel
