#include "TargetApp.h"

#include "RecordingLogSink.h"
#include "core/app/Logger.h"
#include "platform/linux/EnchantSpellChecker.h"

#include <QApplication>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;

class TestEnchantSpellChecker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsMisspellingsInUtf16Ranges_data();
    void findsMisspellingsInUtf16Ranges();
    void guessesReplacements_data();
    void guessesReplacements();
    void wrapsAroundOnlyWhenAsked();
    void mapsLocaleIdentifiersToDictionaries_data();
    void mapsLocaleIdentifiersToDictionaries();
    void documentTagsAreUniqueAndClosed();
    void preloadedDictionaryIsKept();

private:
    RecordingLogSink m_log;
    Logger m_logger { m_log, nullptr };
    EnchantSpellChecker m_checker { m_logger };
};

void TestEnchantSpellChecker::findsMisspellingsInUtf16Ranges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("language");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("location");
    QTest::addColumn<qint64>("length");

    QTest::newRow("English") << QStringLiteral("This has a speling mistake") << QStringLiteral("en") << qint64(0)
                             << qint64(11) << qint64(7);
    QTest::newRow("correct English") << QStringLiteral("Nothing is wrong here, isn't it?") << QStringLiteral("en")
                                     << qint64(0) << qint64(-1) << qint64(0);
    QTest::newRow("after an emoji") << QString::fromUtf8("\xF0\x9F\x98\x80 speling") << QStringLiteral("en")
                                    << qint64(0) << qint64(3) << qint64(7);
    QTest::newRow("second occurrence") << QStringLiteral("speling and speling") << QStringLiteral("en") << qint64(7)
                                       << qint64(12) << qint64(7);
    QTest::newRow("Swedish") << QString::fromUtf8("Jag har en hundd som heter Bosse") << QStringLiteral("sv")
                             << qint64(0) << qint64(11) << qint64(5);
    QTest::newRow("Swedish letters") << QString::fromUtf8("Det \xC3\xA4r sv\xC3\xA5rt att stava r\xC3\xA4tt")
                                     << QStringLiteral("sv") << qint64(0) << qint64(-1) << qint64(0);
    QTest::newRow("German") << QStringLiteral("Das ist ein Feler im Satz") << QStringLiteral("de") << qint64(0)
                            << qint64(12) << qint64(5);
    QTest::newRow("Chinese has no dictionary") << QString::fromUtf8("\xE4\xBD\xA0\xE5\xA5\xBD speling")
                                               << QStringLiteral("zh") << qint64(0) << qint64(-1) << qint64(0);
    QTest::newRow("empty text") << QString() << QStringLiteral("en") << qint64(0) << qint64(-1) << qint64(0);
}

void TestEnchantSpellChecker::findsMisspellingsInUtf16Ranges()
{
    QFETCH(QString, text);
    QFETCH(QString, language);
    QFETCH(qint64, start);
    QFETCH(qint64, location);
    QFETCH(qint64, length);
    const qint64 tag = m_checker.uniqueDocumentTag();
    const SpellRange found = m_checker.checkSpelling(text, start, language, false, tag);
    m_checker.closeDocument(tag);
    QCOMPARE(found.location, location);
    if (location >= 0) {
        QCOMPARE(found.length, length);
    }
}

void TestEnchantSpellChecker::guessesReplacements_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("English") << QStringLiteral("speling") << QStringLiteral("en") << QStringLiteral("spelling");
    QTest::newRow("Swedish") << QStringLiteral("hundd") << QStringLiteral("sv") << QStringLiteral("hund");
}

void TestEnchantSpellChecker::guessesReplacements()
{
    QFETCH(QString, word);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    const QString text = QStringLiteral("x ") + word;
    const QStringList guesses = m_checker.guesses({ 2, word.size() }, text, language, 0);
    QVERIFY2(guesses.contains(expected), qPrintable(guesses.join(QLatin1Char(','))));
    QVERIFY(m_checker.guesses({ 2, word.size() }, text, QStringLiteral("zh"), 0).isEmpty());
    QVERIFY(m_checker.guesses({ 2, 99 }, text, language, 0).isEmpty());
}

void TestEnchantSpellChecker::wrapsAroundOnlyWhenAsked()
{
    const QString text = QStringLiteral("speling is fine");
    QCOMPARE(m_checker.checkSpelling(text, 8, QStringLiteral("en"), false, 0).location, -1);
    QCOMPARE(m_checker.checkSpelling(text, 8, QStringLiteral("en"), true, 0), (SpellRange { 0, 7 }));
}

void TestEnchantSpellChecker::mapsLocaleIdentifiersToDictionaries_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<std::optional<QString>>("dictionary");
    QTest::newRow("en") << QStringLiteral("en") << std::optional<QString>(QStringLiteral("en_US"));
    QTest::newRow("sv") << QStringLiteral("sv") << std::optional<QString>(QStringLiteral("sv_SE"));
    QTest::newRow("sv-FI") << QStringLiteral("sv-FI") << std::optional<QString>(QStringLiteral("sv_FI"));
    QTest::newRow("tr") << QStringLiteral("tr") << std::optional<QString>(QStringLiteral("tr_TR"));
    QTest::newRow("de") << QStringLiteral("de") << std::optional<QString>(QStringLiteral("de_DE"));
    QTest::newRow("hu") << QStringLiteral("hu") << std::optional<QString>(QStringLiteral("hu_HU"));
    QTest::newRow("fr") << QStringLiteral("fr") << std::optional<QString>(QStringLiteral("fr_FR"));
    QTest::newRow("es") << QStringLiteral("es") << std::optional<QString>(QStringLiteral("es_ES"));
    QTest::newRow("pt") << QStringLiteral("pt") << std::optional<QString>(QStringLiteral("pt_BR"));
    QTest::newRow("pt_PT") << QStringLiteral("pt_PT") << std::optional<QString>(QStringLiteral("pt_PT"));
    QTest::newRow("ar") << QStringLiteral("ar") << std::optional<QString>(QStringLiteral("ar"));
    QTest::newRow("zh") << QStringLiteral("zh") << std::optional<QString>();
}

void TestEnchantSpellChecker::mapsLocaleIdentifiersToDictionaries()
{
    QFETCH(QString, language);
    QFETCH(std::optional<QString>, dictionary);
    QCOMPARE(m_checker.dictionaryFor(language), dictionary);
}

void TestEnchantSpellChecker::documentTagsAreUniqueAndClosed()
{
    const int before = m_checker.openDocumentCount();
    const qint64 first = m_checker.uniqueDocumentTag();
    const qint64 second = m_checker.uniqueDocumentTag();
    QVERIFY(first != second);
    QCOMPARE(m_checker.openDocumentCount(), before + 2);
    m_checker.closeDocument(first);
    m_checker.closeDocument(second);
    QCOMPARE(m_checker.openDocumentCount(), before);
}

void TestEnchantSpellChecker::preloadedDictionaryIsKept()
{
    EnchantSpellChecker checker(m_logger);
    m_log.clear();
    checker.preload(QStringLiteral("sv"));
    QTRY_COMPARE(m_log.lines().filter(QStringLiteral("Loaded sv_SE for sv")).size(), 1);
    QCOMPARE(checker.checkSpelling(QStringLiteral("en hundd"), 0, QStringLiteral("sv"), false, 0),
             (SpellRange { 3, 5 }));
    QCOMPARE(m_log.lines().filter(QStringLiteral("Loaded")).size(), 1);
}

KAVEL_PLATFORM_TEST_MAIN(TestEnchantSpellChecker)
#include "tst_enchantspellchecker.moc"
