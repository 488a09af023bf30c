/*
 * Tests HotkeyManager against fakes for key event delivery, accessibility trust, the frontmost
 * application, scheduled work and stored preferences. init rebuilds every fake and a fresh manager
 * before each test, records every hotkeyTriggered and translateHotkeyTriggered notification into
 * m_posted, and sends log lines to a recording sink for exact comparison. Tests drive the manager
 * through start, stop and the update methods, inject presses through the fake source's global and
 * local paths, and advance the fake scheduler. That runs both the deferred notification posting
 * and the two-second trust poll. Since posting is deferred, tests call runDue before inspecting
 * m_posted.
 */
#include "core/hotkey/HotkeyManager.h"
#include "core/app/Logger.h"
#include "core/app/NotificationCenter.h"
#include "core/app/NotificationNames.h"
#include "core/settings/KavelSettings.h"

#include "FakeAccessibilityApi.h"
#include "FakeKeyEventSource.h"
#include "FakePreferenceStore.h"
#include "FakeScheduler.h"
#include "FakeWorkspace.h"
#include "RecordingLogSink.h"

#include <QtTest>

using namespace kavel;
using namespace kavel::testing;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The default verify shortcut is key code 2 with command. The 100.0-second timestamp is the
// baseline for the duplicate checks.
const KeyEvent kVerifyPress { 2, ModifierFlag::command, false, 100.0 };
// The default translate shortcut uses the same key with option added.
const KeyEvent kTranslatePress { 2, ModifierFlag::command | ModifierFlag::option, false, 100.0 };

// Takes the event by value, so the shared constants stay unchanged.
KeyEvent at(KeyEvent event, double timestamp)
{
    event.timestamp = timestamp;
    return event;
}

// start() logs this first line whether or not trust is granted, as the untrusted test also expects
// it.
const QString kStartTrusted = u"[HotkeyManager] start() called — verify keyCode=2 modifiers=0x100000, translate "
                              u"keyCode=2 modifiers=0x180000"_s;

} // namespace

class HotkeyManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void startWithTrustWatchesEverywhere();
    void startWithoutTrustPollsUntilGranted();
    void stopEndsThePoll();
    void refusedGlobalMonitorStillRuns();
    void startAndStopAreIdempotent();
    void pressPostsAfterTheHandlerWithTheFrontmostPid();
    void pressWithoutFrontmostApplicationCarriesOnlyItsTime();
    void duplicateDeliveryIsDroppedAndLogged();
    void equalShortcutsAlwaysTranslate();
    void repeatsAndOtherKeysPassThrough();
    void stopAndStartForgetThePreviousPress();
    void updateWhileStoppedStoresAndStaysStopped();
    void updateWhileRunningRestartsWithTheNewShortcut();
    void destroyingTheManagerEndsItsMonitors();

private:
    struct Posted
    {
        QString name;
        QVariantMap userInfo;
    };

    std::unique_ptr<HotkeyManager> makeManager();
    QStringList takeLines();

    // The manager holds references to these fakes. Declaring m_manager last makes it destroyed
    // first.
    FakeKeyEventSource m_keys;
    FakeAccessibilityApi m_accessibility;
    std::unique_ptr<FakeWorkspace> m_workspace;
    std::unique_ptr<FakeScheduler> m_scheduler;
    std::unique_ptr<FakePreferenceStore> m_store;
    std::unique_ptr<KavelSettings> m_settings;
    std::unique_ptr<NotificationCenter> m_notifications;
    RecordingLogSink m_log;
    std::unique_ptr<Logger> m_logger;
    QList<Posted> m_posted;
    std::unique_ptr<HotkeyManager> m_manager;
};

void HotkeyManagerTest::init()
{
    // The old manager must go before the fakes it references are replaced below.
    m_manager.reset();
    m_keys = FakeKeyEventSource();
    m_accessibility = FakeAccessibilityApi();
    m_workspace = std::make_unique<FakeWorkspace>();
    m_workspace->frontmostPid = 321;
    m_scheduler = std::make_unique<FakeScheduler>();
    m_store = std::make_unique<FakePreferenceStore>();
    // Settings read the fake store, which starts empty, so the manager sees the default shortcuts;
    // the lambda supplies English as the default language.
    m_settings = std::make_unique<KavelSettings>(*m_store, [] { return Language(Language::english); });
    m_notifications = std::make_unique<NotificationCenter>();
    m_log.clear();
    m_logger = std::make_unique<Logger>(m_log, nullptr);
    m_posted.clear();
    for (const QString &name : { NotificationNames::hotkeyTriggered, NotificationNames::translateHotkeyTriggered }) {
        // The manager posts with no sender; each post is captured with its name and userInfo.
        m_notifications->addObserver(name, this, [this](const Notification &notification) {
            QVERIFY(notification.sender.isNull());
            m_posted.append({ notification.name, notification.userInfo });
        });
    }
    m_manager = makeManager();
}

std::unique_ptr<HotkeyManager> HotkeyManagerTest::makeManager()
{
    return std::make_unique<HotkeyManager>(m_keys, m_accessibility, *m_workspace, *m_scheduler, *m_settings,
                                           *m_notifications, *m_logger);
}

QStringList HotkeyManagerTest::takeLines()
{
    // Clears after reading, so each comparison sees only the lines logged since the last take.
    const QStringList lines = m_log.lines();
    m_log.clear();
    return lines;
}

void HotkeyManagerTest::startWithTrustWatchesEverywhere()
{
    m_manager->start();
    QVERIFY(m_manager->isRunning());
    // With trust, both monitors register and no poll is scheduled.
    QCOMPARE(m_keys.globalMonitorCount(), 1);
    QCOMPARE(m_keys.localMonitorCount(), 1);
    QCOMPARE(m_scheduler->pendingCount(), 0);
    QCOMPARE(takeLines(),
             QStringList({ kStartTrusted, u"[HotkeyManager] AXIsProcessTrusted() = true"_s,
                           u"[HotkeyManager] NSEvent global monitor registered successfully"_s,
                           u"[HotkeyManager] Strategy: Using NSEvent global monitor (Accessibility granted)"_s,
                           u"[HotkeyManager] Started (globalMonitor=active, localMonitor=active, keyCode=2, "
                           u"mods=0x100000)"_s }));
}

void HotkeyManagerTest::startWithoutTrustPollsUntilGranted()
{
    // Without trust, only the local monitor registers and a trust poll begins.
    m_accessibility.trusted = false;
    m_manager->start();
    QCOMPARE(m_keys.globalMonitorCount(), 0);
    QCOMPARE(m_keys.localMonitorCount(), 1);
    QCOMPARE(takeLines(),
             QStringList({ kStartTrusted, u"[HotkeyManager] AXIsProcessTrusted() = false"_s,
                           u"[HotkeyManager] Strategy: Global hotkey UNAVAILABLE (Accessibility not granted) — only "
                           u"local monitor active"_s,
                           u"[HotkeyManager] Grant Accessibility permission in your desktop's accessibility settings "
                           u"to enable global hotkey"_s,
                           u"[HotkeyManager] Started (globalMonitor=none, localMonitor=active, keyCode=2, "
                           u"mods=0x100000)"_s }));

    // Local presses work meanwhile.
    QVERIFY(m_keys.pressLocal(kVerifyPress));
    m_log.clear();

    const qsizetype queriesBefore = m_accessibility.trustQueries.size();
    // The poll interval is exactly two seconds: nothing is queried at 1999 ms and one query
    // happens at 2000 ms.
    m_scheduler->advance(1999ms);
    QCOMPARE(m_accessibility.trustQueries.size(), queriesBefore);
    m_scheduler->advance(1ms);
    QCOMPARE(m_accessibility.trustQueries.size(), queriesBefore + 1);
    // Polls that find no trust register nothing and log nothing.
    m_scheduler->advance(4s);
    QCOMPARE(m_keys.globalMonitorCount(), 0);
    QCOMPARE(takeLines(), QStringList());

    m_accessibility.trusted = true;
    // The first tick after trust is granted registers the global monitor and logs two lines.
    m_scheduler->advance(2s);
    QCOMPARE(m_keys.globalMonitorCount(), 1);
    QCOMPARE(m_keys.localMonitorCount(), 1);
    QCOMPARE(takeLines(),
             QStringList({ u"[HotkeyManager] Accessibility permission granted — registering global monitor"_s,
                           u"[HotkeyManager] NSEvent global monitor registered successfully"_s }));
    // The poll has ended.
    m_scheduler->runDue();
    QCOMPARE(m_scheduler->pendingCount(), 0);
}

void HotkeyManagerTest::stopEndsThePoll()
{
    m_accessibility.trusted = false;
    m_manager->start();
    // stop cancels the pending poll and removes the local monitor, so trust granted later
    // registers nothing.
    m_manager->stop();
    QCOMPARE(m_scheduler->pendingCount(), 0);
    QCOMPARE(m_keys.localMonitorCount(), 0);
    m_accessibility.trusted = true;
    m_scheduler->advance(10s);
    QCOMPARE(m_keys.globalMonitorCount(), 0);
    QCOMPARE(m_log.lines().last(), u"[HotkeyManager] Stopped"_s);
}

void HotkeyManagerTest::refusedGlobalMonitorStillRuns()
{
    // The fake refuses the global monitor; the manager logs an error but still runs with the local
    // monitor, and local presses still post.
    m_keys.refuseGlobalMonitor = true;
    m_manager->start();
    QVERIFY(m_manager->isRunning());
    const QStringList lines = takeLines();
    QVERIFY(lines.contains(u"[HotkeyManager] ERROR: NSEvent global monitor returned nil — global key events will "
                           u"not be captured"_s));
    QCOMPARE(lines.last(),
             u"[HotkeyManager] Started (globalMonitor=none, localMonitor=active, keyCode=2, mods=0x100000)"_s);
    QVERIFY(m_keys.pressLocal(kVerifyPress));
    m_scheduler->runDue();
    QCOMPARE(m_posted.size(), 1);
}

void HotkeyManagerTest::startAndStopAreIdempotent()
{
    // stop on a manager that never started logs nothing.
    m_manager->stop();
    QCOMPARE(takeLines(), QStringList());

    m_manager->start();
    m_log.clear();
    // A second start only logs a skip and adds no monitors.
    m_manager->start();
    QCOMPARE(takeLines(), QStringList({ u"[HotkeyManager] start() called but already running — skipping"_s }));
    QCOMPARE(m_keys.globalMonitorCount(), 1);
    QCOMPARE(m_keys.localMonitorCount(), 1);

    m_manager->stop();
    // The second stop is silent.
    m_manager->stop();
    QCOMPARE(takeLines(), QStringList({ u"[HotkeyManager] Stopped"_s }));
    QVERIFY(!m_manager->isRunning());
    QCOMPARE(m_keys.globalMonitorCount(), 0);
    QCOMPARE(m_keys.localMonitorCount(), 0);
}

void HotkeyManagerTest::pressPostsAfterTheHandlerWithTheFrontmostPid()
{
    m_manager->start();
    m_log.clear();
    m_keys.pressGlobal(kVerifyPress);
    // The application the user pressed in is the one that counts, even if another comes forward.
    m_workspace->frontmostPid = 999;
    // The handler logs at once, but the notification waits for the scheduler.
    QVERIFY(m_posted.isEmpty());
    QCOMPARE(takeLines(), QStringList({ u"[HotkeyManager] Verify hotkey TRIGGERED (source: NSEvent)"_s }));

    m_scheduler->runDue();
    QCOMPARE(m_posted.size(), 1);
    QCOMPARE(m_posted[0].name, u"HotkeyManager.hotkeyTriggered"_s);
    // userInfo holds exactly the timestamp and the pid, with the pid stored as an Int.
    QCOMPARE(m_posted[0].userInfo.size(), 2);
    QCOMPARE(m_posted[0].userInfo.value(u"timestamp"_s).toDouble(), kVerifyPress.timestamp);
    const QVariant pid = m_posted[0].userInfo.value(u"frontmostPID"_s);
    QCOMPARE(pid.typeId(), QMetaType::Int);
    QCOMPARE(pid.toInt(), 321);
}

void HotkeyManagerTest::pressWithoutFrontmostApplicationCarriesOnlyItsTime()
{
    // Without a frontmost application the pid key is omitted, not set to null.
    m_workspace->frontmostPid.reset();
    m_manager->start();
    m_keys.pressGlobal(kTranslatePress);
    m_scheduler->runDue();
    QCOMPARE(m_posted.size(), 1);
    QCOMPARE(m_posted[0].name, u"HotkeyManager.translateHotkeyTriggered"_s);
    QCOMPARE(m_posted[0].userInfo.keys(), QStringList({ u"timestamp"_s }));
}

void HotkeyManagerTest::duplicateDeliveryIsDroppedAndLogged()
{
    m_manager->start();
    m_log.clear();
    m_keys.pressGlobal(kVerifyPress);
    // The same hotkey 0.03 s later through the local path is dropped and logged with five
    // decimals, yet pressLocal still reports it as handled.
    QVERIFY(m_keys.pressLocal(at(kVerifyPress, 100.03)));
    m_scheduler->runDue();
    QCOMPARE(m_posted.size(), 1);
    QCOMPARE(
        takeLines(),
        QStringList({ u"[HotkeyManager] Verify hotkey TRIGGERED (source: NSEvent)"_s,
                      u"[HotkeyManager] Ignoring duplicate Verify hotkey (source: local, timestamp=100.03000)"_s }));

    // Another press of the other hotkey, or the same one later, counts.
    m_keys.pressGlobal(at(kTranslatePress, 100.05));
    m_keys.pressGlobal(at(kTranslatePress, 100.15));
    m_scheduler->runDue();
    QCOMPARE(m_posted.size(), 3);
}

void HotkeyManagerTest::equalShortcutsAlwaysTranslate()
{
    // Stores a translate shortcut equal to the verify default and rebuilds the manager so it reads
    // the stored value.
    m_store->setData(u"kavel_translate_hotkey_config"_s, HotkeyConfig::defaultVerifyHotkey.toJson());
    m_manager = makeManager();
    m_manager->start();
    m_keys.pressGlobal(kVerifyPress);
    // The presses are one second apart so neither is dropped; both post translate, never verify.
    m_keys.pressGlobal(at(kVerifyPress, 101.0));
    m_scheduler->runDue();
    QCOMPARE(m_posted.size(), 2);
    QCOMPARE(m_posted[0].name, NotificationNames::translateHotkeyTriggered);
    QCOMPARE(m_posted[1].name, NotificationNames::translateHotkeyTriggered);
}

void HotkeyManagerTest::repeatsAndOtherKeysPassThrough()
{
    m_manager->start();
    m_log.clear();
    KeyEvent repeat = kVerifyPress;
    // Repeats are ignored on both paths, and the local path reports them unhandled.
    repeat.isARepeat = true;
    m_keys.pressGlobal(repeat);
    QVERIFY(!m_keys.pressLocal(repeat));
    // A different key code, or an extra modifier bit, does not match, so modifiers must match
    // exactly.
    QVERIFY(!m_keys.pressLocal(KeyEvent { 3, ModifierFlag::command, false, 200.0 }));
    QVERIFY(!m_keys.pressLocal(KeyEvent { 2, ModifierFlag::command | 0x10000, false, 300.0 }));
    m_scheduler->runDue();
    QVERIFY(m_posted.isEmpty());
    QCOMPARE(takeLines(), QStringList());
}

void HotkeyManagerTest::stopAndStartForgetThePreviousPress()
{
    m_manager->start();
    m_keys.pressGlobal(kVerifyPress);
    m_manager->stop();
    m_manager->start();
    // This press comes only 0.01 s after the first, yet it posts, because stop and start clear the
    // memory of the last press.
    m_keys.pressGlobal(at(kVerifyPress, 100.01));
    m_scheduler->runDue();
    QCOMPARE(m_posted.size(), 2);
}

void HotkeyManagerTest::updateWhileStoppedStoresAndStaysStopped()
{
    const HotkeyConfig cmdShiftV { 9, ModifierFlag::command | ModifierFlag::shift };
    // While stopped, updates go to settings and the manager's config but start no monitor and log
    // nothing.
    m_manager->updateVerifyConfig(cmdShiftV);
    m_manager->updateTranslateConfig(HotkeyConfig::defaultRecaptureShortcut);
    QVERIFY(!m_manager->isRunning());
    QCOMPARE(m_settings->currentHotkey(), cmdShiftV);
    QCOMPARE(m_settings->currentTranslateHotkey(), HotkeyConfig::defaultRecaptureShortcut);
    QCOMPARE(m_manager->verifyConfig(), cmdShiftV);
    QCOMPARE(m_keys.localMonitorCount(), 0);
    QCOMPARE(takeLines(), QStringList());
}

void HotkeyManagerTest::updateWhileRunningRestartsWithTheNewShortcut()
{
    m_manager->start();
    m_log.clear();
    const HotkeyConfig ctrlE { 14, ModifierFlag::control };
    // An update while running stops, logs, and restarts with the new shortcut.
    m_manager->updateTranslateConfig(ctrlE);
    QVERIFY(m_manager->isRunning());
    QCOMPARE(m_settings->currentTranslateHotkey(), ctrlE);
    const QStringList lines = takeLines();
    QCOMPARE(lines.first(), u"[HotkeyManager] Stopped"_s);
    QCOMPARE(lines.at(1),
             u"[HotkeyManager] start() called — verify keyCode=2 modifiers=0x100000, translate "
             u"keyCode=14 modifiers=0x40000"_s);
    QCOMPARE(m_keys.globalMonitorCount(), 1);
    QCOMPARE(m_keys.localMonitorCount(), 1);

    // The old translate shortcut no longer matches, and only the new Control shortcut posts.
    m_keys.pressGlobal(kTranslatePress);
    m_keys.pressGlobal(KeyEvent { 14, ModifierFlag::control, false, 500.0 });
    m_scheduler->runDue();
    QCOMPARE(m_posted.size(), 1);
    QCOMPARE(m_posted[0].name, NotificationNames::translateHotkeyTriggered);
}

void HotkeyManagerTest::destroyingTheManagerEndsItsMonitors()
{
    m_manager->start();
    m_keys.pressGlobal(kVerifyPress);
    // Destroying the manager removes both monitors, and the post deferred from the earlier press
    // never arrives.
    m_manager.reset();
    QCOMPARE(m_keys.globalMonitorCount(), 0);
    QCOMPARE(m_keys.localMonitorCount(), 0);
    m_scheduler->runDue();
    QVERIFY(m_posted.isEmpty());
}

// Runs under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(HotkeyManagerTest)
#include "HotkeyManagerTest.moc"
