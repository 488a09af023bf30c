/*
 * Drives HotkeyRecorder with fake key events over a real HotkeyManager and KavelSettings backed by
 * an in-memory store. Every recorder starts from the default verify hotkey and treats the
 * default-shaped translate hotkey as the one conflict. Presses reach it through the fake source's
 * local monitor. The tests check which presses are recorded or passed on, and that recording holds
 * one local monitor that goes away on a recorded press, on cancel, or on destruction. They also
 * check that save either calls the supplied callback or writes the verify hotkey through settings
 * and the manager.
 */
#include "core/hotkey/HotkeyRecorder.h"
#include "core/app/Logger.h"
#include "core/app/NotificationCenter.h"
#include "core/hotkey/HotkeyManager.h"
#include "core/settings/KavelSettings.h"
#include "core/settings/SettingsKeys.h"

#include "FakeAccessibilityApi.h"
#include "FakeKeyEventSource.h"
#include "FakePreferenceStore.h"
#include "FakeScheduler.h"
#include "FakeWorkspace.h"
#include "RecordingLogSink.h"

#include <QTest>

using namespace kavel;
using namespace kavel::testing;

namespace {

// Key codes used by the rows; kTranslate is the conflict list handed to every recorder.
constexpr quint64 kCapsLock = 0x10000;
constexpr quint16 kD = 2;
constexpr quint16 kK = 40;
constexpr quint16 kQ = 12;
constexpr quint16 kW = 13;
constexpr quint16 kTab = 48;
const HotkeyConfig kTranslate { kD, ModifierFlag::command | ModifierFlag::option };

struct RecorderFixture
{
    FakeKeyEventSource keys;
    FakeAccessibilityApi accessibility;
    FakeWorkspace workspace;
    FakeScheduler scheduler;
    FakePreferenceStore store;
    // The lambda always yields English.
    KavelSettings settings { store, [] { return Language(Language::english); } };
    NotificationCenter notifications;
    RecordingLogSink log;
    Logger logger { log, nullptr };
    HotkeyManager manager { keys, accessibility, workspace, scheduler, settings, notifications, logger };

    // With no onSave callback, save() takes the settings path checked in
    // saveWithoutACallbackChangesTheVerifyHotkey.
    std::unique_ptr<HotkeyRecorder> recorder(HotkeyRecorder::SaveCallback onSave = {})
    {
        return std::make_unique<HotkeyRecorder>(HotkeyRecorder::Services { keys, settings, manager },
                                                HotkeyConfig::defaultVerifyHotkey, QList<HotkeyConfig> { kTranslate },
                                                std::move(onSave));
    }
    // Returns whether the local monitor swallowed the press.
    bool press(quint16 keyCode, quint64 modifiers) { return keys.pressLocal({ keyCode, modifiers, false, 1.0 }); }
};

} // namespace

// Registered so std::optional<HotkeyConfig> can be a QTest data column.
Q_DECLARE_METATYPE(std::optional<kavel::HotkeyConfig>)

class HotkeyRecorderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A press is recorded only with a modifier other than Shift alone. Ctrl+Q, Ctrl+Shift+W and
    // Ctrl+Tab (command flag), and exactly the translate hotkey, are refused. Adding Shift to that
    // hotkey makes it distinct. Caps lock is stripped from the stored config. Rows are named by
    // their Linux desktop caption.
    void keyPressWhileRecording_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<quint64>("modifiers");
        QTest::addColumn<std::optional<HotkeyConfig>>("recorded");
        const std::optional<HotkeyConfig> none;
        using namespace ModifierFlag;
        QTest::newRow("bare D") << int(kD) << quint64(0) << none;
        QTest::newRow("Shift+D") << int(kD) << shift << none;
        QTest::newRow("Alt+D") << int(kD) << option << std::optional(HotkeyConfig { kD, option });
        QTest::newRow("Super+Shift+K") << int(kK) << (control | shift)
                                       << std::optional(HotkeyConfig { kK, control | shift });
        QTest::newRow("Caps Lock held") << int(kD) << (command | kCapsLock)
                                        << std::optional(HotkeyConfig { kD, command });
        QTest::newRow("Ctrl+Q") << int(kQ) << command << none;
        QTest::newRow("Ctrl+Shift+W") << int(kW) << (command | shift) << none;
        QTest::newRow("Ctrl+Tab") << int(kTab) << command << none;
        QTest::newRow("the other global hotkey") << int(kD) << (command | option) << none;
        QTest::newRow("the other global hotkey with Shift")
            << int(kD) << (command | option | shift) << std::optional(HotkeyConfig { kD, command | option | shift });
    }
    void keyPressWhileRecording()
    {
        QFETCH(int, keyCode);
        QFETCH(quint64, modifiers);
        QFETCH(std::optional<HotkeyConfig>, recorded);
        RecorderFixture f;
        auto recorder = f.recorder();
        recorder->startRecording();

        const bool swallowed = f.press(quint16(keyCode), modifiers);

        // A recorded press is swallowed, ends recording and drops the monitor. A refused press
        // passes through and leaves recording and the monitor in place. Either way currentConfig
        // stays the default until save.
        QCOMPARE(swallowed, recorded.has_value());
        QCOMPARE(recorder->recordedConfig(), recorded);
        QCOMPARE(recorder->isRecording(), !recorded.has_value());
        QCOMPARE(f.keys.localMonitorCount(), recorded ? 0 : 1);
        QCOMPARE(recorder->currentConfig(), HotkeyConfig::defaultVerifyHotkey);
    }

    // Cancelling while recording removes the monitor, so a later press that would have been
    // recorded passes through unseen.
    void cancelWhileRecordingStopsObserving()
    {
        RecorderFixture f;
        auto recorder = f.recorder();
        recorder->startRecording();
        recorder->cancel();
        QVERIFY(!recorder->isRecording());
        QCOMPARE(f.keys.localMonitorCount(), 0);
        QVERIFY(!f.press(kD, ModifierFlag::option));
        QCOMPARE(recorder->recordedConfig(), std::nullopt);
    }

    // Cancelling after a press discards the recorded config and writes nothing to the store.
    void cancelAfterRecordingKeepsTheShortcut()
    {
        RecorderFixture f;
        auto recorder = f.recorder();
        recorder->startRecording();
        f.press(kD, ModifierFlag::option);
        recorder->cancel();
        QCOMPARE(recorder->recordedConfig(), std::nullopt);
        QCOMPARE(recorder->currentConfig(), HotkeyConfig::defaultVerifyHotkey);
        QVERIFY(!f.store.contains(SettingsKeys::verifyHotkeyConfig));
    }

    // With a callback, save hands it the recorded config and updates currentConfig, but neither
    // the store nor the manager changes.
    void saveWithACallbackOnlyCallsIt()
    {
        RecorderFixture f;
        std::optional<HotkeyConfig> saved;
        auto recorder = f.recorder([&saved](const HotkeyConfig &config) { saved = config; });
        recorder->startRecording();
        f.press(kK, ModifierFlag::option);
        recorder->save();
        QCOMPARE(saved, std::optional(HotkeyConfig { kK, ModifierFlag::option }));
        QCOMPARE(recorder->currentConfig(), *saved);
        QVERIFY(!f.store.contains(SettingsKeys::verifyHotkeyConfig));
        QCOMPARE(f.manager.verifyConfig(), HotkeyConfig::defaultVerifyHotkey);
    }

    // The manager is started first so the test can show save leaves it running while it takes the
    // new verify config from settings.
    void saveWithoutACallbackChangesTheVerifyHotkey()
    {
        RecorderFixture f;
        f.manager.start();
        auto recorder = f.recorder();
        recorder->startRecording();
        f.press(kK, ModifierFlag::option);
        recorder->save();
        const HotkeyConfig expected { kK, ModifierFlag::option };
        QCOMPARE(f.settings.currentHotkey(), expected);
        QCOMPARE(f.manager.verifyConfig(), expected);
        QVERIFY(f.manager.isRunning());
    }

    // Destroying the recorder mid-recording must remove its monitor from the key source.
    void destroyedWhileRecordingLeavesNoObserver()
    {
        RecorderFixture f;
        auto recorder = f.recorder();
        recorder->startRecording();
        QCOMPARE(f.keys.localMonitorCount(), 1);
        recorder.reset();
        QCOMPARE(f.keys.localMonitorCount(), 0);
    }
};

QTEST_GUILESS_MAIN(HotkeyRecorderTest)
#include "HotkeyRecorderTest.moc"
