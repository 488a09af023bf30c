/*
 * Covers HotkeyConfig defaults, JSON decoding and encoding, equality, and HotkeyDisplay
 * formatting. Decoding must accept members in any order alongside extra members. It must reject
 * missing members, out-of-range or negative integers, floats even when integral, strings, null,
 * non-objects, truncated text and empty input. Encoding must write exactly two members and carry
 * all 64 flag bits through a round trip. Display checks compare macOS symbol naming with Linux
 * desktop naming over the same configs, and scan all 65536 key codes against the name table.
 */
#include "core/hotkey/HotkeyConfig.h"
#include "core/hotkey/HotkeyDisplay.h"

#include <QSet>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kavel;

// Registered so HotkeyConfig can be a QTest data column.
Q_DECLARE_METATYPE(kavel::HotkeyConfig)

namespace {
// allFive is the five-modifier mask; capsLock lies outside it, which is why the display and
// equality tests use it.
constexpr quint64 allFive = ModifierFlag::deviceIndependentMask;
constexpr quint64 capsLock = 0x10000;
} // namespace

class TestHotkeyConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaults()
    {
        // Raw values pin each default. The display checks below confirm the translate value
        // renders as command plus option with key D.
        QCOMPARE(HotkeyConfig::defaultVerifyHotkey, (HotkeyConfig { 2, 0x100000 }));
        QCOMPARE(HotkeyConfig::defaultTranslateHotkey, (HotkeyConfig { 2, 0x180000 }));
        QCOMPARE(HotkeyConfig::defaultSwapLanguagesShortcut, (HotkeyConfig { 1, 0x120000 }));
        QCOMPARE(HotkeyConfig::defaultRecaptureShortcut, (HotkeyConfig { 15, 0x100000 }));
        QCOMPARE(HotkeyConfig::defaultTranslateModeShortcut, (HotkeyConfig { 18, 0x100000 }));
        QCOMPARE(HotkeyConfig::defaultVerifyModeShortcut, (HotkeyConfig { 19, 0x100000 }));
        QCOMPARE(HotkeyDisplay::displayString(HotkeyConfig::defaultTranslateHotkey, KeyNaming::symbols),
                 QStringLiteral("⌘ + ⌥ + D"));
        QCOMPARE(HotkeyDisplay::displayString(HotkeyConfig::defaultSwapLanguagesShortcut, KeyNaming::symbols),
                 QStringLiteral("⌘ + ⇧ + S"));
        // Without a naming argument the Linux desktop names are used, so command reads as Ctrl.
        QCOMPARE(HotkeyDisplay::displayString(HotkeyConfig::defaultTranslateHotkey), QStringLiteral("Ctrl + Alt + D"));
    }

    void decoding_data()
    {
        // keyCode must fit a quint16: 65535 passes, while 70000 and -1 fail. Flags accept 2^64−1
        // but not 2^64 or negatives. Failure rows carry a default config that is never compared.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<HotkeyConfig>("expected");

        QTest::newRow("default verify") << QByteArray(R"({"keyCode":2,"modifierFlagsRawValue":1048576})") << true
                                        << HotkeyConfig::defaultVerifyHotkey;
        QTest::newRow("member order and extras")
            << QByteArray(R"({"extra":[1],"modifierFlagsRawValue":0,"keyCode":65535})") << true
            << HotkeyConfig { 65535, 0 };
        QTest::newRow("full 64 bits") << QByteArray(R"({"keyCode":0,"modifierFlagsRawValue":18446744073709551615})")
                                      << true << HotkeyConfig { 0, ~quint64(0) };
        QTest::newRow("missing flags") << QByteArray(R"({"keyCode":2})") << false << HotkeyConfig {};
        QTest::newRow("missing key") << QByteArray(R"({"modifierFlagsRawValue":0})") << false << HotkeyConfig {};
        QTest::newRow("key too wide") << QByteArray(R"({"keyCode":70000,"modifierFlagsRawValue":0})") << false
                                      << HotkeyConfig {};
        QTest::newRow("negative key") << QByteArray(R"({"keyCode":-1,"modifierFlagsRawValue":0})") << false
                                      << HotkeyConfig {};
        QTest::newRow("negative flags") << QByteArray(R"({"keyCode":1,"modifierFlagsRawValue":-1048576})") << false
                                        << HotkeyConfig {};
        QTest::newRow("flags beyond 64 bits")
            << QByteArray(R"({"keyCode":1,"modifierFlagsRawValue":18446744073709551616})") << false << HotkeyConfig {};
        QTest::newRow("fractional") << QByteArray(R"({"keyCode":2.5,"modifierFlagsRawValue":0})") << false
                                    << HotkeyConfig {};
        QTest::newRow("integral float") << QByteArray(R"({"keyCode":2.0,"modifierFlagsRawValue":0})") << false
                                        << HotkeyConfig {};
        QTest::newRow("string") << QByteArray(R"({"keyCode":"2","modifierFlagsRawValue":0})") << false
                                << HotkeyConfig {};
        QTest::newRow("null") << QByteArray(R"({"keyCode":null,"modifierFlagsRawValue":0})") << false
                              << HotkeyConfig {};
        QTest::newRow("array") << QByteArray("[2,1048576]") << false << HotkeyConfig {};
        QTest::newRow("truncated") << QByteArray("{\"keyCode\":2,\"modifierFl") << false << HotkeyConfig {};
        QTest::newRow("empty") << QByteArray() << false << HotkeyConfig {};
    }
    void decoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        const auto decoded = HotkeyConfig::fromJson(json);
        QCOMPARE(decoded.has_value(), ok);
        if (ok) {
            // The expected column is read only when decoding succeeded.
            QTEST(*decoded, "expected");
        }
    }

    // Each config must encode to exactly two members. Flags read back as uint64 equal the raw
    // value, so bit 63 and caps lock survive, and decoding yields an equal config.
    void encodingRoundTripsExactly()
    {
        const QList<HotkeyConfig> configs { HotkeyConfig::defaultTranslateHotkey,
                                            { 65535, ~quint64(0) },
                                            { 0, allFive | capsLock | (quint64(1) << 63) } };
        for (const HotkeyConfig &config : configs) {
            const QByteArray json = config.toJson();
            const auto object = nlohmann::json::parse(json.toStdString());
            QCOMPARE(object.size(), size_t(2));
            QCOMPARE(object.at("modifierFlagsRawValue").get<std::uint64_t>(), config.modifierFlagsRawValue);
            QCOMPARE(HotkeyConfig::fromJson(json), config);
        }
    }

    // Equality compares the raw flag word while modifierFlags() masks it, so caps lock makes two
    // configs unequal yet with the same modifiers.
    void extraBitsMatterForEquality()
    {
        const HotkeyConfig plain { 2, ModifierFlag::command };
        const HotkeyConfig withCaps { 2, ModifierFlag::command | capsLock };
        QVERIFY(plain != withCaps);
        QCOMPARE(plain.modifierFlags(), withCaps.modifierFlags());
    }

    // Modifiers always appear in the order command, control, option, shift, fn. In Linux naming
    // command shows as Ctrl and control as Super. Caps lock is dropped, a bare key yields only its
    // name, and an unnamed code falls back to "Key" plus the decimal code in both namings.
    void display_data()
    {
        QTest::addColumn<HotkeyConfig>("config");
        QTest::addColumn<QString>("symbols");
        QTest::addColumn<QStringList>("symbolParts");
        QTest::addColumn<QString>("linux");
        QTest::addColumn<QStringList>("linuxParts");

        QTest::newRow("all five modifiers")
            << HotkeyConfig { 0, allFive } << QStringLiteral("⌘ + ⌃ + ⌥ + ⇧ + fn + A")
            << QStringList { QStringLiteral("⌘ Cmd"),   QStringLiteral("⌃ Ctrl"), QStringLiteral("⌥ Opt"),
                             QStringLiteral("⇧ Shift"), QStringLiteral("fn"),     QStringLiteral("A") }
            << QStringLiteral("Ctrl + Super + Alt + Shift + Fn + A")
            << QStringList { QStringLiteral("Ctrl"),  QStringLiteral("Super"), QStringLiteral("Alt"),
                             QStringLiteral("Shift"), QStringLiteral("Fn"),    QStringLiteral("A") };
        QTest::newRow("caps lock ignored")
            << HotkeyConfig { 2, ModifierFlag::command | ModifierFlag::option | capsLock }
            << QStringLiteral("⌘ + ⌥ + D")
            << QStringList { QStringLiteral("⌘ Cmd"), QStringLiteral("⌥ Opt"), QStringLiteral("D") }
            << QStringLiteral("Ctrl + Alt + D")
            << QStringList { QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("D") };
        QTest::newRow("no modifiers") << HotkeyConfig { 53, 0 } << QStringLiteral("Escape")
                                      << QStringList { QStringLiteral("Escape") } << QStringLiteral("Esc")
                                      << QStringList { QStringLiteral("Esc") };
        QTest::newRow("outside the table") << HotkeyConfig { 65535, capsLock } << QStringLiteral("Key65535")
                                           << QStringList { QStringLiteral("Key65535") } << QStringLiteral("Key65535")
                                           << QStringList { QStringLiteral("Key65535") };
    }
    void display()
    {
        QFETCH(HotkeyConfig, config);
        QTEST(HotkeyDisplay::displayString(config, KeyNaming::symbols), "symbols");
        QTEST(HotkeyDisplay::displayParts(config, KeyNaming::symbols), "symbolParts");
        QTEST(HotkeyDisplay::displayString(config, KeyNaming::linuxDesktop), "linux");
        QTEST(HotkeyDisplay::displayParts(config, KeyNaming::linuxDesktop), "linuxParts");
    }

    void keyNameTable()
    {
        // The table has 68 distinct names; every other code takes the "Key" fallback.
        int named = 0;
        QSet<QString> names;
        // Every quint16 code is scanned. A name counts when it differs from the fallback, and
        // counting distinct names as well proves no two codes share one.
        for (int code = 0; code <= 0xFFFF; ++code) {
            const QString name = HotkeyDisplay::keyCodeToString(quint16(code), KeyNaming::symbols);
            if (name != QStringLiteral("Key") + QString::number(code)) {
                ++named;
                names.insert(name);
            }
        }
        QCOMPARE(named, 68);
        QCOMPARE(names.size(), 68);

        // Codes are not in name order (22 is "6", 23 is "5", 122 is F1, 120 is F2), and gaps such
        // as 10, 52 and 76 use the fallback, so names come from a lookup table.
        const QList<QPair<int, QString>> samples {
            { 0, QStringLiteral("A") },       { 10, QStringLiteral("Key10") },  { 22, QStringLiteral("6") },
            { 23, QStringLiteral("5") },      { 42, QStringLiteral("\\") },     { 50, QStringLiteral("`") },
            { 36, QStringLiteral("Return") }, { 51, QStringLiteral("Delete") }, { 52, QStringLiteral("Key52") },
            { 76, QStringLiteral("Key76") },  { 122, QStringLiteral("F1") },    { 120, QStringLiteral("F2") },
            { 111, QStringLiteral("F12") },   { 123, QStringLiteral("←") },     { 126, QStringLiteral("↑") },
        };
        for (const auto &[code, name] : samples) {
            QCOMPARE(HotkeyDisplay::keyCodeToString(quint16(code), KeyNaming::symbols), name);
        }
        // Linux naming renames some keys: 36 becomes Enter instead of Return, and 51 becomes
        // Backspace instead of Delete.
        QCOMPARE(HotkeyDisplay::keyCodeToString(36, KeyNaming::linuxDesktop), QStringLiteral("Enter"));
        QCOMPARE(HotkeyDisplay::keyCodeToString(51, KeyNaming::linuxDesktop), QStringLiteral("Backspace"));
    }
};

QTEST_GUILESS_MAIN(TestHotkeyConfig)
#include "tst_hotkeyconfig.moc"
