/*
 * Exercises the stateless hotkey matching helpers and the trigger deduplicator. nsModifierFlags
 * reduces a raw event flag word to its modifier bits. trigger matches a key code and flags against
 * the verify and translate configs and returns an optional action. isReservedRecorderShortcut
 * checks a press against a list of reserved configs. The matcher checks are plain static calls.
 * Each deduplication row builds a fresh HotkeyTriggerDeduplicator and feeds its presses in order,
 * so every result depends on the presses before it in that row.
 */
#include "core/hotkey/HotkeyShortcutMatcher.h"
#include "core/hotkey/HotkeyTriggerDeduplicator.h"

#include <QtTest>

using namespace kavel;

using OptionalAction = std::optional<HotkeyTriggerAction>;
using Press = QPair<HotkeyTriggerAction, double>;

namespace {

// Extra raw bits mixed into otherwise matching presses: the trigger rows expect the first three to
// block a match and the left/right side bits not to.
constexpr quint64 kCapsLock = 0x10000;
constexpr quint64 kNumericPad = 0x200000;
constexpr quint64 kHelp = 0x400000;
constexpr quint64 kLeftCommand = 0x8;
constexpr quint64 kRightOption = 0x40;

// Short aliases keep the data rows readable.
constexpr auto verify = HotkeyTriggerAction::verify;
constexpr auto translate = HotkeyTriggerAction::translate;

} // namespace

class HotkeyMatcherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nsModifierFlagsKeepsTheFiveModifiers();
    void trigger_data();
    void trigger();
    void reservedRecorderShortcuts();
    void deduplication_data();
    void deduplication();
};

void HotkeyMatcherTest::nsModifierFlagsKeepsTheFiveModifiers()
{
    // An all-ones word keeps only the mask 0x9E0000. Caps lock and bit 0x100 are dropped while
    // command survives, and zero stays zero.
    QCOMPARE(HotkeyShortcutMatcher::nsModifierFlags(~quint64(0)), quint64(0x9E0000));
    QCOMPARE(HotkeyShortcutMatcher::nsModifierFlags(ModifierFlag::command | kCapsLock | 0x100), ModifierFlag::command);
    QCOMPARE(HotkeyShortcutMatcher::nsModifierFlags(0), quint64(0));
}

// Each row holds the pressed key and flags, the two configured hotkeys, and the expected action,
// or an empty optional for no match. Caps lock, numeric pad and help bits in the press block a
// match. Side bits, bits above 31 and junk bits stored in a config do not.
void HotkeyMatcherTest::trigger_data()
{
    QTest::addColumn<quint16>("keyCode");
    QTest::addColumn<quint64>("flags");
    QTest::addColumn<HotkeyConfig>("verifyHotkey");
    QTest::addColumn<HotkeyConfig>("translateHotkey");
    QTest::addColumn<OptionalAction>("expected");

    const HotkeyConfig cmdD = HotkeyConfig::defaultVerifyHotkey;
    const HotkeyConfig cmdOptD = HotkeyConfig::defaultTranslateHotkey;
    const quint64 cmd = ModifierFlag::command;
    const quint64 cmdOpt = ModifierFlag::command | ModifierFlag::option;

    // Key 2 with command alone matches the default verify hotkey. Adding option matches the
    // default translate hotkey instead, so the modifiers must be exactly equal.
    QTest::newRow("verify") << quint16(2) << cmd << cmdD << cmdOptD << OptionalAction(verify);
    QTest::newRow("translate") << quint16(2) << cmdOpt << cmdD << cmdOptD << OptionalAction(translate);
    QTest::newRow("other key") << quint16(3) << cmd << cmdD << cmdOptD << OptionalAction();
    QTest::newRow("extra shift") << quint16(2) << (cmd | ModifierFlag::shift) << cmdD << cmdOptD << OptionalAction();
    QTest::newRow("missing modifier") << quint16(2) << quint64(0) << cmdD << cmdOptD << OptionalAction();
    QTest::newRow("caps lock never matches") << quint16(2) << (cmd | kCapsLock) << cmdD << cmdOptD << OptionalAction();
    QTest::newRow("numeric pad bit never matches")
        << quint16(2) << (cmd | kNumericPad) << cmdD << cmdOptD << OptionalAction();
    QTest::newRow("help bit never matches") << quint16(2) << (cmd | kHelp) << cmdD << cmdOptD << OptionalAction();
    QTest::newRow("left/right bits do not prevent a match")
        << quint16(2) << (cmdOpt | kLeftCommand | kRightOption) << cmdD << cmdOptD << OptionalAction(translate);
    QTest::newRow("bits above 31 are ignored")
        << quint16(2) << (cmd | (quint64(1) << 40)) << cmdD << cmdOptD << OptionalAction(verify);
    QTest::newRow("stored junk bits are ignored")
        << quint16(2) << cmd << HotkeyConfig { 2, cmd | kCapsLock | 0x100 } << cmdOptD << OptionalAction(verify);
    QTest::newRow("function key") << quint16(122) << quint64(ModifierFlag::function)
                                  << HotkeyConfig { 122, ModifierFlag::function } << cmdOptD << OptionalAction(verify);
    // When both configs are identical, translate is returned rather than verify.
    QTest::newRow("translate wins a tie") << quint16(2) << cmd << cmdD << cmdD << OptionalAction(translate);
}

void HotkeyMatcherTest::trigger()
{
    QFETCH(quint16, keyCode);
    QFETCH(quint64, flags);
    QFETCH(HotkeyConfig, verifyHotkey);
    QFETCH(HotkeyConfig, translateHotkey);
    QFETCH(OptionalAction, expected);
    QCOMPARE(HotkeyShortcutMatcher::trigger(keyCode, flags, verifyHotkey, translateHotkey), expected);
}

// The reserved list holds swap-languages {1, command+shift} and recapture {15, command}. A side
// bit still matches, caps lock prevents a match, an unlisted key does not match, and an empty list
// reserves nothing.
void HotkeyMatcherTest::reservedRecorderShortcuts()
{
    const QList<HotkeyConfig> reserved { HotkeyConfig::defaultSwapLanguagesShortcut,
                                         HotkeyConfig::defaultRecaptureShortcut };
    const quint64 cmd = ModifierFlag::command;
    QVERIFY(HotkeyShortcutMatcher::isReservedRecorderShortcut(15, cmd | kLeftCommand, reserved));
    QVERIFY(HotkeyShortcutMatcher::isReservedRecorderShortcut(1, cmd | ModifierFlag::shift, reserved));
    QVERIFY(!HotkeyShortcutMatcher::isReservedRecorderShortcut(15, cmd | kCapsLock, reserved));
    QVERIFY(!HotkeyShortcutMatcher::isReservedRecorderShortcut(2, cmd, reserved));
    QVERIFY(!HotkeyShortcutMatcher::isReservedRecorderShortcut(15, cmd, {}));
}

// The window is 0.08 s: a repeat of the same action less than 0.08 s after the last handled press
// is dropped, while exactly 0.08 s passes. An earlier timestamp also counts as inside the window.
// A different action is handled and replaces the receipt, so verify at 10.04 passes after
// translate at 10.02. A dropped press leaves the receipt at 10.0, so 10.1 passes.
void HotkeyMatcherTest::deduplication_data()
{
    QTest::addColumn<QList<Press>>("presses");
    QTest::addColumn<QList<bool>>("handled");

    QTest::newRow("0.03 s apart") << QList<Press> { { verify, 10.0 }, { verify, 10.03 } }
                                  << QList<bool> { true, false };
    QTest::newRow("just inside 0.08 s") << QList<Press> { { verify, 10.0 }, { verify, 10.0799 } }
                                        << QList<bool> { true, false };
    QTest::newRow("0.08 s apart") << QList<Press> { { verify, 0.0 }, { verify, 0.08 } } << QList<bool> { true, true };
    QTest::newRow("older timestamp inside the window")
        << QList<Press> { { verify, 10.0 }, { verify, 9.95 } } << QList<bool> { true, false };
    QTest::newRow("other action inside the window")
        << QList<Press> { { verify, 10.0 }, { translate, 10.05 } } << QList<bool> { true, true };
    QTest::newRow("other action replaces the receipt")
        << QList<Press> { { verify, 10.0 }, { translate, 10.02 }, { verify, 10.04 } }
        << QList<bool> { true, true, true };
    QTest::newRow("a duplicate does not move the receipt")
        << QList<Press> { { verify, 10.0 }, { verify, 10.05 }, { verify, 10.1 } } << QList<bool> { true, false, true };
}

void HotkeyMatcherTest::deduplication()
{
    QFETCH(QList<Press>, presses);
    QFETCH(QList<bool>, handled);
    // A new deduplicator per row, so no receipt carries over between rows.
    HotkeyTriggerDeduplicator deduplicator;
    QList<bool> results;
    for (const Press &press : presses) {
        results.append(deduplicator.shouldHandle(press.first, press.second));
    }
    QCOMPARE(results, handled);
}

QTEST_APPLESS_MAIN(HotkeyMatcherTest)
#include "HotkeyMatcherTest.moc"
