/*
 * Checks that LanguagePair keeps the native and target languages apart: choosing for one side the
 * language the other side holds moves that other side. Each row seeds both codes in a
 * FakePreferenceStore, builds KavelSettings and a LanguagePair over it, and makes one choice. It
 * then checks both the pair's languages and the strings left in the store.
 */
#include "FakePreferenceStore.h"

#include "core/settings/KavelSettings.h"
#include "core/settings/LanguagePair.h"
#include "core/settings/SettingsKeys.h"

#include <QTest>

using namespace kavel;
using namespace kavel::testing;

namespace {
// Turns an ASCII literal into a QString so the table rows stay short.
QString code(const char *raw)
{
    return QString::fromLatin1(raw);
}
} // namespace

class tst_LanguagePair : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The displaced side moves to EN, unless the chosen language is EN itself, in which case it
    // moves to SV; a language neither side holds replaces only the chosen side.
    void choosingOneLanguageAsTheOtherMovesTheOther_data()
    {
        QTest::addColumn<QString>("native");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("choosesNative");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expectedNative");
        QTest::addColumn<QString>("expectedTarget");
        QTest::newRow("native takes the target, target moves to English")
            << code("DE") << code("SV") << true << code("SV") << code("SV") << code("EN");
        QTest::newRow("native English takes the target, target moves to Swedish")
            << code("SV") << code("EN") << true << code("EN") << code("EN") << code("SV");
        QTest::newRow("target takes the native, native moves to English")
            << code("FR") << code("SV") << false << code("FR") << code("EN") << code("FR");
        QTest::newRow("target English takes the native, native moves to Swedish")
            << code("EN") << code("DE") << false << code("EN") << code("SV") << code("EN");
        QTest::newRow("a different language moves nothing")
            << code("DE") << code("SV") << true << code("TR") << code("TR") << code("SV");
    }
    void choosingOneLanguageAsTheOtherMovesTheOther()
    {
        QFETCH(QString, native);
        QFETCH(QString, target);
        QFETCH(bool, choosesNative);
        QFETCH(QString, chosen);
        QFETCH(QString, expectedNative);
        QFETCH(QString, expectedTarget);
        FakePreferenceStore store;
        store.setString(SettingsKeys::nativeLanguage, native);
        store.setString(SettingsKeys::targetLanguage, target);
        // Both codes are stored and valid, so the English system-language provider is not needed
        // to resolve either side.
        KavelSettings settings(store, [] { return Language(Language::english); });
        LanguagePair pair(settings);

        // The optional is dereferenced unchecked, so every chosen code in the table must be an
        // exact supported code.
        const Language language = *Language::fromRawValue(chosen);
        choosesNative ? pair.setNative(language) : pair.setTarget(language);

        QCOMPARE(pair.native().rawValue(), expectedNative);
        QCOMPARE(pair.target().rawValue(), expectedTarget);
        // The pair writes through to the store, so both keys hold the new codes, not just the
        // pair's view.
        QCOMPARE(store.string(SettingsKeys::nativeLanguage), expectedNative);
        QCOMPARE(store.string(SettingsKeys::targetLanguage), expectedTarget);
    }
};

QTEST_GUILESS_MAIN(tst_LanguagePair)
#include "tst_languagepair.moc"
