/*
 * Checks how KavelSettings reads and writes the language, Boolean and shortcut preferences through
 * a FakePreferenceStore. Each test builds a Fixture and may plant raw values with putRaw to
 * imitate corrupt or foreign data. It then calls the settings getters and setters and inspects
 * both the returned values and the raw store contents. Data-driven tests pair a _data method,
 * which fills a QTest table, with a method that reads one row through QFETCH or QTEST. Together
 * they pin down the defaults, which stored types count as readable, and that reading the languages
 * writes nothing back.
 */
#include "FakePreferenceStore.h"

#include "core/settings/KavelSettings.h"
#include "core/settings/SettingsKeys.h"

#include <QTest>

using namespace kavel;
using kavel::testing::FakePreferenceStore;

// Registers HotkeyConfig with the meta-type system so QTest::addColumn<HotkeyConfig> and QFETCH
// can carry it through the test table, which holds its cells as QVariant.
Q_DECLARE_METATYPE(kavel::HotkeyConfig)

namespace {

// Settings over a fake store, with the system's language list a test chooses.
struct Fixture
{
    // The default list makes English the system language; the lambda captures the list by value,
    // so it stays valid for as long as settings holds the provider, and it maps the list through
    // Language::fromPreferredLanguages.
    explicit Fixture(QStringList systemLanguages = { QStringLiteral("en-US") })
        : settings(store, [systemLanguages] { return Language::fromPreferredLanguages(systemLanguages); })
    { }

    // store is declared before settings, so C++ constructs it first and it already exists when
    // settings is built over it; swapping the two members would hand settings an unconstructed
    // store.
    FakePreferenceStore store;
    KavelSettings settings;
};

} // namespace

class TestKavelSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the system language list, optional raw stored native and target values (an
    // invalid QVariant means nothing is stored) and the expected codes. The rows show the target
    // defaults to EN when the native language is SV and to SV otherwise: with de-DE and a stored
    // SV native the target is EN, while with fr-FR first the native is FR and the target SV.
    void languageFallbacks_data()
    {
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QVariant>("storedNative");
        QTest::addColumn<QVariant>("storedTarget");
        QTest::addColumn<QString>("native");
        QTest::addColumn<QString>("target");

        const QVariant none;
        QTest::newRow("swedish system") << QStringList { QStringLiteral("sv-SE") } << none << none
                                        << QStringLiteral("SV") << QStringLiteral("EN");
        QTest::newRow("french then swedish") << QStringList { QStringLiteral("fr-FR"), QStringLiteral("sv-SE") } << none
                                             << none << QStringLiteral("FR") << QStringLiteral("SV");
        // A stored code only counts when it matches exactly, so "sv" is ignored and the native
        // falls back to DE from the system list.
        QTest::newRow("lower-case stored native is ignored")
            << QStringList { QStringLiteral("de-DE") } << QVariant(QStringLiteral("sv")) << none << QStringLiteral("DE")
            << QStringLiteral("SV");
        QTest::newRow("stored swedish native makes english target")
            << QStringList { QStringLiteral("de-DE") } << QVariant(QStringLiteral("SV")) << none << QStringLiteral("SV")
            << QStringLiteral("EN");
        QTest::newRow("stored target wins")
            << QStringList { QStringLiteral("sv-SE") } << none << QVariant(QStringLiteral("TR")) << QStringLiteral("SV")
            << QStringLiteral("TR");
        // The native is stored as an integer and the target as bytes; neither is a string, so both
        // are ignored: the native comes from "en" as EN and the target defaults to SV.
        QTest::newRow("corrupt values") << QStringList { QStringLiteral("en") } << QVariant(42)
                                        << QVariant(QByteArray("EN")) << QStringLiteral("EN") << QStringLiteral("SV");
    }
    void languageFallbacks()
    {
        QFETCH(QStringList, system);
        QFETCH(QVariant, storedNative);
        QFETCH(QVariant, storedTarget);
        Fixture f(system);
        // Only valid variants are planted, so rows with none leave the key absent rather than
        // storing an invalid value.
        if (storedNative.isValid()) {
            f.store.putRaw(SettingsKeys::nativeLanguage, storedNative);
        }
        if (storedTarget.isValid()) {
            f.store.putRaw(SettingsKeys::targetLanguage, storedTarget);
        }
        // QTEST compares against the named column of the current row, so the expected codes need
        // no QFETCH of their own.
        QTEST(f.settings.nativeLanguage().code(), "native");
        QTEST(f.settings.targetLanguage().code(), "target");
        // Reading never repairs the store.
        QCOMPARE(f.store.writeCount(), 0);
    }

    // Setters store the upper-case code as a string value, and the getter reads the same language
    // back from it.
    void languagesAreWrittenAsCodes()
    {
        Fixture f;
        f.settings.setNativeLanguage(Language::hungarian);
        f.settings.setTargetLanguage(Language::chinese);
        QCOMPARE(f.store.raw(SettingsKeys::nativeLanguage), QVariant(QStringLiteral("HU")));
        QCOMPARE(f.store.raw(SettingsKeys::targetLanguage), QVariant(QStringLiteral("ZH")));
        QCOMPARE(f.settings.nativeLanguage(), Language::hungarian);
    }

    // Out of the box, onboarding and the accessibility prompt read false and the four feature
    // switches read true; the setters then override these defaults.
    void booleanDefaults()
    {
        Fixture f;
        QCOMPARE(f.settings.hasCompletedOnboarding(), false);
        QCOMPARE(f.settings.hasPromptedAccessibility(), false);
        QCOMPARE(f.settings.translationHistoryEnabled(), true);
        QCOMPARE(f.settings.hotkeyEnabled(), true);
        QCOMPARE(f.settings.autoTranslateOnCapture(), true);
        QCOMPARE(f.settings.clipboardMonitoringEnabled(), true);

        f.settings.setHotkeyEnabled(false);
        f.settings.setClipboardMonitoringEnabled(false);
        f.settings.setHasCompletedOnboarding(true);
        QCOMPARE(f.settings.hotkeyEnabled(), false);
        QCOMPARE(f.settings.clipboardMonitoringEnabled(), false);
        QCOMPARE(f.settings.hasCompletedOnboarding(), true);
        // The setter stores a genuine Boolean variant, not text such as "false".
        QCOMPARE(f.store.raw(SettingsKeys::hotkeyEnabled), QVariant(false));

        // Something stored that is not a Boolean is unreadable and reads as the default.
        f.store.putRaw(SettingsKeys::translationHistoryEnabled, QStringLiteral("maybe"));
        f.store.putRaw(SettingsKeys::hasPromptedAccessibility, QByteArray("\x01"));
        QCOMPARE(f.settings.translationHistoryEnabled(), true);
        QCOMPARE(f.settings.hasPromptedAccessibility(), false);
    }

    // KavelSettings keeps no copy of its own: a value written straight to the store after the
    // first read is what the next getter call returns.
    void valuesWrittenElsewhereAreSeen()
    {
        Fixture f;
        QCOMPARE(f.settings.autoTranslateOnCapture(), true);
        f.store.setBoolean(SettingsKeys::autoTranslateOnCapture, false);
        QCOMPARE(f.settings.autoTranslateOnCapture(), false);
    }

    // Each row names the key whose getter is exercised, the raw value to plant (invalid means
    // none) and the config expected back; absent, unparseable or incomplete values and values of
    // the wrong type all read as that key's default.
    void shortcutFallbacks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<HotkeyConfig>("expected");

        const HotkeyConfig custom { 12, 0x40000 };
        QTest::newRow("absent") << SettingsKeys::verifyHotkeyConfig << QVariant() << HotkeyConfig::defaultVerifyHotkey;
        QTest::newRow("not JSON") << SettingsKeys::verifyHotkeyConfig << QVariant(QByteArray("{oops"))
                                  << HotkeyConfig::defaultVerifyHotkey;
        QTest::newRow("missing member") << SettingsKeys::translateHotkeyConfig
                                        << QVariant(QByteArray(R"({"keyCode":3})"))
                                        << HotkeyConfig::defaultTranslateHotkey;
        // Valid JSON stored as a QString rather than a QByteArray is still rejected, so the getter
        // falls back to defaultRecaptureShortcut.
        QTest::newRow("stored as text") << SettingsKeys::recaptureShortcut
                                        << QVariant(QStringLiteral(R"({"keyCode":3,"modifierFlagsRawValue":0})"))
                                        << HotkeyConfig::defaultRecaptureShortcut;
        // Storing custom.toJson() directly checks that toJson and the getter's parsing agree.
        QTest::newRow("valid") << SettingsKeys::swapLanguagesShortcut << QVariant(custom.toJson()) << custom;
    }
    void shortcutFallbacks()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(HotkeyConfig, expected);
        Fixture f;
        if (stored.isValid()) {
            f.store.putRaw(key, stored);
        }
        // Maps each key to its getter so one table can test four shortcuts; the lambdas capture f
        // by reference and run while f lives. readers.value(key) yields an empty std::function for
        // a key not listed here, which would throw when called, so every row key needs an entry.
        const QHash<QString, std::function<HotkeyConfig()>> readers {
            { SettingsKeys::verifyHotkeyConfig, [&] { return f.settings.currentHotkey(); } },
            { SettingsKeys::translateHotkeyConfig, [&] { return f.settings.currentTranslateHotkey(); } },
            { SettingsKeys::recaptureShortcut, [&] { return f.settings.recaptureShortcut(); } },
            { SettingsKeys::swapLanguagesShortcut, [&] { return f.settings.swapLanguagesShortcut(); } },
        };
        QCOMPARE(readers.value(key)(), expected);
        QCOMPARE(f.store.raw(key), stored); // the bad value stays until the next write
    }

    // Two shortcuts are first checked at their defaults; then the same config is set on all six
    // and each getter must return it.
    void everyShortcutRoundTrips()
    {
        Fixture f;
        QCOMPARE(f.settings.translateModeShortcut(), HotkeyConfig::defaultTranslateModeShortcut);
        QCOMPARE(f.settings.verifyModeShortcut(), HotkeyConfig::defaultVerifyModeShortcut);

        const HotkeyConfig config { 53, 0x100000 | 0x10000 };
        f.settings.setCurrentHotkey(config);
        f.settings.setCurrentTranslateHotkey(config);
        f.settings.setSwapLanguagesShortcut(config);
        f.settings.setRecaptureShortcut(config);
        f.settings.setTranslateModeShortcut(config);
        f.settings.setVerifyModeShortcut(config);
        QCOMPARE(f.settings.currentHotkey(), config);
        QCOMPARE(f.settings.currentTranslateHotkey(), config);
        QCOMPARE(f.settings.swapLanguagesShortcut(), config);
        QCOMPARE(f.settings.recaptureShortcut(), config);
        QCOMPARE(f.settings.translateModeShortcut(), config);
        QCOMPARE(f.settings.verifyModeShortcut(), config);
        // The stored form is a byte array, matching the stored-as-text row, where a QString is
        // rejected.
        QCOMPARE(f.store.raw(SettingsKeys::verifyModeShortcut).typeId(), int(QMetaType::QByteArray));
    }
};

// Expands to a main() that runs the tests under a QCoreApplication with no GUI; the moc include
// follows because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestKavelSettings)
#include "tst_kavelsettings.moc"
