/*
 * Watches key-downs for the verify and translate shortcuts and turns each non-repeat match into a
 * deferred notification. start() always installs a local monitor, and installs a global monitor
 * only when the accessibility API reports trust; otherwise a repeating scheduler timer polls trust
 * and installs the global monitor once it is granted. Both monitors feed triggerFor and then
 * handleTrigger, where the deduplicator drops the second copy of a press that both monitors saw.
 * Shortcut changes go through replaceConfig, which stops, stores and restarts, so running monitors
 * always match the current shortcuts.
 */
#include "core/hotkey/HotkeyManager.h"

#include "core/app/Logger.h"
#include "core/app/NotificationCenter.h"
#include "core/app/NotificationNames.h"
#include "core/app/PlatformServices.h"
#include "core/app/PlatformWording.h"
#include "core/hotkey/HotkeyShortcutMatcher.h"
#include "core/ports/AccessibilityApi.h"
#include "core/ports/Workspace.h"
#include "core/settings/KavelSettings.h"

#include <QPointer>

namespace kavel {

namespace {

// Upper-case hexadecimal with no prefix, because the log lines add "0x" themselves; for example
// 1048576 gives "100000".
QString hex(quint64 value)
{
    return QString::number(value, 16).toUpper();
}

} // namespace

// Both shortcuts are read from settings only here; later changes reach these members only through
// updateVerifyConfig or updateTranslateConfig.
HotkeyManager::HotkeyManager(KeyEventSource &keyEvents, AccessibilityApi &accessibility, Workspace &workspace,
                             Scheduler &scheduler, KavelSettings &settings, NotificationCenter &notifications,
                             Logger &logger, QObject *parent)
    : QObject(parent)
    , m_keyEvents(keyEvents)
    , m_accessibility(accessibility)
    , m_workspace(workspace)
    , m_scheduler(scheduler)
    , m_settings(settings)
    , m_notifications(notifications)
    , m_logger(logger)
    , m_verifyConfig(settings.currentHotkey())
    , m_translateConfig(settings.currentTranslateHotkey())
{ }

HotkeyManager::~HotkeyManager()
{
    // Unregisters every monitor and the poll timer, so the key source and scheduler hold no
    // registration for a destroyed manager.
    removeObservers();
}

HotkeyManager &HotkeyManager::shared()
{
    // The function-local static is built on the first call from the installed platform ports, so
    // those must exist by then, and it lives until program exit.
    const PlatformServices &services = platformServices();
    static HotkeyManager manager(*services.keyEvents, *services.accessibility, *services.workspace, *services.scheduler,
                                 KavelSettings::shared(), NotificationCenter::shared(), Logger::shared());
    return manager;
}

void HotkeyManager::start()
{
    // Without this guard a second start would register a second pair of monitors and deliver each
    // press twice.
    if (m_isRunning) {
        m_logger.log(QStringLiteral("[HotkeyManager] start() called but already running — skipping"));
        return;
    }
    m_logger.log(QStringLiteral("[HotkeyManager] start() called — verify keyCode=%1 modifiers=0x%2, translate "
                                "keyCode=%3 modifiers=0x%4")
                     .arg(m_verifyConfig.keyCode)
                     .arg(hex(m_verifyConfig.modifierFlagsRawValue))
                     .arg(m_translateConfig.keyCode)
                     .arg(hex(m_translateConfig.modifierFlagsRawValue)));

    // Trust is checked once per start; when it is missing, the poll below installs the global
    // monitor later without needing a restart.
    const bool trusted = m_accessibility.isProcessTrusted(false);
    m_logger.log(QStringLiteral("[HotkeyManager] AXIsProcessTrusted() = %1")
                     .arg(trusted ? QStringLiteral("true") : QStringLiteral("false")));
    if (trusted) {
        installGlobalMonitor();
        m_logger.log(QStringLiteral("[HotkeyManager] Strategy: Using NSEvent global monitor (Accessibility granted)"));
    } else {
        m_logger.log(QStringLiteral("[HotkeyManager] Strategy: Global hotkey UNAVAILABLE (Accessibility not granted) "
                                    "— only local monitor active"));
        m_logger.log(PlatformWording::forLinux(
            QStringLiteral("[HotkeyManager] Grant Accessibility permission in System Settings > Privacy & "
                           "Security > Accessibility to enable global hotkey")));
        startAccessibilityPoll();
    }

    // The guard turns the callback into a no-op that returns false, passing the key on, once the
    // manager is gone.
    QPointer<HotkeyManager> self(this);
    m_localMonitor
        = m_keyEvents.addLocalMonitor([self](const KeyEvent &event) { return self && self->onLocalKeyDown(event); });
    m_isRunning = true;

    const auto activeOrNone = [](const std::optional<KeyMonitorToken> &token) {
        return token ? QStringLiteral("active") : QStringLiteral("none");
    };
    m_logger.log(QStringLiteral("[HotkeyManager] Started (globalMonitor=%1, localMonitor=%2, keyCode=%3, mods=0x%4)")
                     .arg(activeOrNone(m_globalMonitor), activeOrNone(m_localMonitor))
                     .arg(m_verifyConfig.keyCode)
                     .arg(hex(m_verifyConfig.modifierFlagsRawValue)));
}

void HotkeyManager::stop()
{
    if (!m_isRunning) {
        return;
    }
    removeObservers();
    m_isRunning = false;
    // Forgets the last press, so the first press after a restart is never judged a duplicate of
    // one from before the stop.
    m_triggerDeduplicator.reset();
    m_logger.log(QStringLiteral("[HotkeyManager] Stopped"));
}

void HotkeyManager::removeObservers()
{
    // Each token is reset after removal, so a second call, such as stop followed by the
    // destructor, removes nothing twice.
    if (m_accessibilityPollTimer) {
        m_scheduler.cancel(*m_accessibilityPollTimer);
        m_accessibilityPollTimer.reset();
    }
    if (m_globalMonitor) {
        m_keyEvents.removeMonitor(*m_globalMonitor);
        m_globalMonitor.reset();
    }
    if (m_localMonitor) {
        m_keyEvents.removeMonitor(*m_localMonitor);
        m_localMonitor.reset();
    }
}

void HotkeyManager::updateVerifyConfig(const HotkeyConfig &config)
{
    replaceConfig(&HotkeyManager::m_verifyConfig, &KavelSettings::setCurrentHotkey, config);
}

void HotkeyManager::updateTranslateConfig(const HotkeyConfig &config)
{
    replaceConfig(&HotkeyManager::m_translateConfig, &KavelSettings::setCurrentTranslateHotkey, config);
}

// The member pointer and setter pointer let both update paths share one sequence; for example,
// updateVerifyConfig passes m_verifyConfig and setCurrentHotkey. Stopping first removes the
// monitors and clears the deduplicator, and the restart checks trust again.
void HotkeyManager::replaceConfig(HotkeyConfig HotkeyManager::*field,
                                  void (KavelSettings::*store)(const HotkeyConfig &), const HotkeyConfig &config)
{
    const bool wasRunning = m_isRunning;
    stop();
    this->*field = config;
    (m_settings.*store)(config);
    if (wasRunning) {
        start();
    }
}

void HotkeyManager::installGlobalMonitor()
{
    QPointer<HotkeyManager> self(this);
    m_globalMonitor = m_keyEvents.addGlobalMonitor([self](const KeyEvent &event) {
        if (self) {
            self->onGlobalKeyDown(event);
        }
    });
    // An empty token is only logged; nothing retries, so until the next start only the local
    // monitor sees the shortcut.
    if (!m_globalMonitor) {
        m_logger.log(QStringLiteral(
            "[HotkeyManager] ERROR: NSEvent global monitor returned nil — global key events will not be captured"));
    } else {
        m_logger.log(QStringLiteral("[HotkeyManager] NSEvent global monitor registered successfully"));
    }
}

void HotkeyManager::startAccessibilityPoll()
{
    // Cancelling any earlier timer keeps at most one poll running.
    if (m_accessibilityPollTimer) {
        m_scheduler.cancel(*m_accessibilityPollTimer);
    }
    m_accessibilityPollTimer
        = m_scheduler.repeating(accessibilityPollInterval, this, [this] { onAccessibilityPollTick(); });
}

// Runs every accessibilityPollInterval, which is 2000 ms. Once trust appears, the timer is
// cancelled before the install, so later ticks cannot add a second global monitor.
void HotkeyManager::onAccessibilityPollTick()
{
    if (!m_accessibility.isProcessTrusted(false)) {
        return;
    }
    if (m_accessibilityPollTimer) {
        m_scheduler.cancel(*m_accessibilityPollTimer);
        m_accessibilityPollTimer.reset();
    }
    m_logger.log(QStringLiteral("[HotkeyManager] Accessibility permission granted — registering global monitor"));
    installGlobalMonitor();
}

std::optional<HotkeyTriggerAction> HotkeyManager::triggerFor(const KeyEvent &event) const
{
    // Auto-repeats from a held key never trigger; only the first key-down of a press counts.
    if (event.isARepeat) {
        return std::nullopt;
    }
    return HotkeyShortcutMatcher::trigger(event.keyCode, event.modifierFlags, m_verifyConfig, m_translateConfig);
}

void HotkeyManager::onGlobalKeyDown(const KeyEvent &event)
{
    // Returns nothing, so the key event continues on to the application that has focus.
    if (const auto action = triggerFor(event)) {
        handleTrigger(*action, QStringLiteral("NSEvent"), event.timestamp);
    }
}

bool HotkeyManager::onLocalKeyDown(const KeyEvent &event)
{
    const auto action = triggerFor(event);
    if (!action) {
        // Returning false lets this application's window handle keys that are not shortcuts.
        return false;
    }
    handleTrigger(*action, QStringLiteral("local"), event.timestamp);
    // Own windows never see a hotkey press.
    return true;
}

void HotkeyManager::handleTrigger(HotkeyTriggerAction action, const QString &source, double timestamp)
{
    // Uses the event's own timestamp, so both monitors' copies of one press carry the same time
    // and fall within the deduplicator's window.
    if (!m_triggerDeduplicator.shouldHandle(action, timestamp)) {
        m_logger.log(QStringLiteral("[HotkeyManager] Ignoring duplicate %1 hotkey (source: %2, timestamp=%3)")
                         .arg(logName(action), source, QString::number(timestamp, 'f', 5)));
        return;
    }
    m_logger.log(QStringLiteral("[HotkeyManager] %1 hotkey TRIGGERED (source: %2)").arg(logName(action), source));

    // The application the user was in, read now, before the hop.
    const std::optional<qint64> frontmostPid = m_workspace.frontmostApplicationPid();
    QVariantMap userInfo;
    if (frontmostPid) {
        // The identifier is narrowed to 32 bits; when there is no frontmost application, the key
        // is left out of userInfo instead of being set to a placeholder.
        userInfo.insert(NotificationNames::frontmostPIDKey, QVariant::fromValue(static_cast<qint32>(*frontmostPid)));
    }
    userInfo.insert(NotificationNames::timestampKey, timestamp);
    // Listeners run after the key event's handler has returned.
    m_scheduler.after(std::chrono::milliseconds(0), this,
                      [this, action, userInfo] { m_notifications.post(notificationName(action), nullptr, userInfo); });
}

} // namespace kavel
