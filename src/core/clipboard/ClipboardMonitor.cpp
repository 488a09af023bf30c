/*
 * Turns clipboard change counts into double-copy notifications. startMonitoring snapshots the
 * change count and a monotonic start time. After that, poll runs either on a repeating timer, when
 * the clipboard cannot announce changes, or on a one-shot timer that each announced change arms on
 * the same tick grid. poll passes only text behind a new change count to the detector and posts
 * doubleCopyDetected with the text under textKey. Sleep stops monitoring and records whether
 * waking should restart it.
 */
#include "core/clipboard/ClipboardMonitor.h"

#include "core/app/NotificationCenter.h"
#include "core/app/NotificationNames.h"
#include "core/app/PlatformServices.h"
#include "core/ports/Clipboard.h"
#include "core/ports/Workspace.h"

namespace kavel {

ClipboardMonitor::ClipboardMonitor(Clipboard &clipboard, Workspace &workspace, Scheduler &scheduler,
                                   NotificationCenter &notificationCenter, std::chrono::milliseconds pollInterval,
                                   double timeWindow, QObject *parent)
    : QObject(parent)
    , m_clipboard(clipboard)
    , m_scheduler(scheduler)
    , m_notificationCenter(notificationCenter)
    , m_pollInterval(pollInterval)
    , m_detector(timeWindow)
{
    connect(&workspace, &Workspace::willSleep, this, &ClipboardMonitor::onWillSleep);
    connect(&workspace, &Workspace::didWake, this, &ClipboardMonitor::onDidWake);
    connect(&clipboard, &Clipboard::changed, this, &ClipboardMonitor::onClipboardChanged);
}

ClipboardMonitor::~ClipboardMonitor()
{
    // Timer callbacks capture this, so any pending timer is cancelled before the monitor is
    // destroyed.
    cancelTimer();
}

ClipboardMonitor &ClipboardMonitor::shared()
{
    const PlatformServices &services = platformServices();
    // Built on the first call from the installed ports, with the default interval and window.
    static ClipboardMonitor monitor(*services.clipboard, *services.workspace, *services.scheduler,
                                    NotificationCenter::shared());
    return monitor;
}

void ClipboardMonitor::startMonitoring()
{
    if (m_isMonitoring) {
        return;
    }
    // What was on the clipboard before never counts.
    m_lastChangeCount = m_clipboard.changeCount();
    m_startedAt = m_scheduler.monotonicNow();
    m_isMonitoring = true;
    if (!m_clipboard.announcesChanges()) {
        // In polling mode m_timer stays set, and onClipboardChanged takes that as a reason to
        // ignore announcements.
        m_timer = m_scheduler.repeating(m_pollInterval, this, [this] { poll(); });
    }
}

void ClipboardMonitor::stopMonitoring()
{
    cancelTimer();
    m_isMonitoring = false;
    m_detector.clear();
    m_lastChangeCount = m_clipboard.changeCount();
    m_shouldResumeMonitoringAfterWake = false;
}

void ClipboardMonitor::onClipboardChanged()
{
    // Ignored while a tick is already armed, so several changes before one tick cost a single
    // poll.
    if (!m_isMonitoring || m_timer) {
        return;
    }
    // The next tick of the grid a steady poll would have followed.
    const auto elapsed = m_scheduler.monotonicNow() - m_startedAt;
    // Integer division picks the first tick after now. With a 500 ms interval and 1,260 ms
    // elapsed, 1260/500 = 2, so the tick is at 1,500 ms and the timer fires after 240 ms. At
    // exactly 1,000 ms it waits a full 500 ms.
    const auto nextTick = (elapsed / m_pollInterval + 1) * m_pollInterval;
    m_timer = m_scheduler.after(nextTick - elapsed, this, [this] {
        // Cleared before polling so that a change arriving after this tick can arm the next one.
        m_timer.reset();
        poll();
    });
}

void ClipboardMonitor::onWillSleep()
{
    // The detector is not cleared, so a pending copy survives sleep and is later judged only by
    // its age.
    m_shouldResumeMonitoringAfterWake = m_isMonitoring;
    cancelTimer();
    m_isMonitoring = false;
}

void ClipboardMonitor::onDidWake()
{
    if (!m_shouldResumeMonitoringAfterWake) {
        return;
    }
    m_shouldResumeMonitoringAfterWake = false;
    startMonitoring();
}

void ClipboardMonitor::poll()
{
    const QDateTime now = m_scheduler.now();
    const qint64 changeCount = m_clipboard.changeCount();
    if (changeCount == m_lastChangeCount) {
        // An unchanged count still lets a stale pending copy expire on time.
        m_detector.expireIfNeeded(now);
        return;
    }
    m_lastChangeCount = changeCount;
    const auto detected = m_detector.processClipboardChange(m_clipboard.plainText(), now);
    if (detected) {
        m_notificationCenter.post(NotificationNames::doubleCopyDetected, this,
                                  { { NotificationNames::textKey, *detected } });
    }
}

void ClipboardMonitor::cancelTimer()
{
    if (m_timer) {
        m_scheduler.cancel(*m_timer);
        m_timer.reset();
    }
}

} // namespace kavel
