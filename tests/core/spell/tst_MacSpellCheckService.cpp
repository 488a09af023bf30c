/*
 * Checks MacSpellCheckService through a FakeSpellChecker that records each check, each guess
 * request and the tags still open. checkSpelling walks the text by repeated checks and turns each
 * misspelt range into a SpellingError with UTF-16 position, length and guesses. It stops when the
 * checker returns a range that would not move the walk forward. The tests also confirm that no tag
 * is left open and that SpellingError::toCorrection builds the correction text from the first
 * guess or the word itself.
 */
#include "FakeSpellChecker.h"

#include "core/spell/MacSpellCheckService.h"

#include <QTest>

using namespace kavel;
using namespace kavel::testing;

class MacSpellCheckServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Positions count UTF-16 units: the emoji is a surrogate pair, so with the space "helo" starts
    // at 3. The check counts trace the walk: "helo there" needs a second check after the word,
    // "hello world" one that finds nothing, a word ending the text no further check, and empty
    // text none at all.
    void findsWordsAtUtf16Positions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("positions");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("checks"); // a word ending the text leaves nothing more to check

        QTest::newRow("after an emoji") << QStringLiteral("😀 helo") << QList<qint64> { 3 }
                                        << QStringList { QStringLiteral("helo") } << 1;
        QTest::newRow("same word twice") << QStringLiteral("helo and helo") << QList<qint64> { 0, 9 }
                                         << QStringList { QStringLiteral("helo"), QStringLiteral("helo") } << 2;
        QTest::newRow("nothing wrong") << QStringLiteral("hello world") << QList<qint64> {} << QStringList {} << 1;
        QTest::newRow("word then more text")
            << QStringLiteral("helo there") << QList<qint64> { 0 } << QStringList { QStringLiteral("helo") } << 2;
        QTest::newRow("empty") << QString() << QList<qint64> {} << QStringList {} << 0;
    }

    void findsWordsAtUtf16Positions()
    {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, positions);
        QFETCH(QStringList, words);
        QFETCH(int, checks);
        FakeSpellChecker checker;
        // Only "helo" is misspelt, and its guesses come back in the order given, which the
        // suggestions comparison relies on.
        checker.misspelt = { QStringLiteral("helo") };
        checker.guessesByWord.insert(QStringLiteral("helo"), { QStringLiteral("hello"), QStringLiteral("halo") });
        MacSpellCheckService service(checker);

        const QList<SpellingError> errors = service.checkSpelling(text, QStringLiteral("en_US"));

        QList<qint64> found;
        QStringList foundWords;
        for (const SpellingError &error : errors) {
            found.append(error.position);
            foundWords.append(error.wrongWord);
            QCOMPARE(error.length, 4);
            QCOMPARE(error.suggestions, (QStringList { QStringLiteral("hello"), QStringLiteral("halo") }));
        }
        QCOMPARE(found, positions);
        QCOMPARE(foundWords, words);
        QCOMPARE(checker.checks.size(), checks);
        for (const auto &check : checker.checks) {
            // Every check runs without wrapping and in the requested language.
            QVERIFY(!check.wrap);
            QCOMPARE(check.language, QStringLiteral("en_US"));
        }
        // Words are guessed on their own, each under a tag of its own.
        for (const auto &request : checker.guessRequests) {
            QCOMPARE(request.word, QStringLiteral("helo"));
            QVERIFY(checker.checks.isEmpty() || request.tag != checker.checks.first().tag);
        }
        // No tag remains open after the call, whether or not errors were found.
        QVERIFY(checker.openTags.isEmpty());
    }

    // Each scripted range would keep the walk in place if taken at face value: zero length, a
    // length reaching past the nine-character text, or a not-found range. Each ends the walk after
    // one check with no errors.
    void checkerRangesThatWouldLoopStop_data()
    {
        QTest::addColumn<SpellRange>("range");
        QTest::newRow("empty range") << SpellRange { 2, 0 };
        QTest::newRow("past the end") << SpellRange { 3, 50 };
        QTest::newRow("not found") << SpellRange {};
    }

    void checkerRangesThatWouldLoopStop()
    {
        QFETCH(SpellRange, range);
        FakeSpellChecker checker;
        checker.scriptedRange = range;
        MacSpellCheckService service(checker);

        QVERIFY(service.checkSpelling(QStringLiteral("some text"), QStringLiteral("sv_SE")).isEmpty());
        QCOMPARE(checker.checks.size(), 1);
        QVERIFY(checker.openTags.isEmpty());
    }

    // The checker always answers {0, 4}: the first check yields "helo" at 0, the second, started
    // after the word, gets a range behind its offset, and the walk stops with one error after two
    // checks.
    void checkerRangeBehindTheOffsetStops()
    {
        FakeSpellChecker checker;
        checker.scriptedRange = SpellRange { 0, 4 };
        MacSpellCheckService service(checker);

        const auto errors = service.checkSpelling(QStringLiteral("helo there"), QStringLiteral("en_US"));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(checker.checks.size(), 2);
        QVERIFY(checker.openTags.isEmpty());
    }

    // An empty word returns no suggestions without asking the checker or opening a tag.
    void suggestionsOfAnEmptyWordAskNothing()
    {
        FakeSpellChecker checker;
        MacSpellCheckService service(checker);
        QVERIFY(service.getSuggestions(QString(), QStringLiteral("en_US")).isEmpty());
        QVERIFY(checker.guessRequests.isEmpty());
        QVERIFY(checker.openTags.isEmpty());
    }

    void correctionsProposeFirstGuessOrTheWord()
    {
        // Fields in order: word, UTF-16 position, length and guesses.
        const SpellingError withGuesses {
            QStringLiteral("teh"), 4, 3, { QStringLiteral("the"), QStringLiteral("ten") }
        };
        // With no explanation given, the first guess becomes the suggested word and the
        // explanation is built from the word and that guess.
        const SpellingCorrection guessed = withGuesses.toCorrection(std::nullopt, ErrorCategory::spelling);
        QCOMPARE(guessed.suggestedWord, QStringLiteral("the"));
        QCOMPARE(guessed.explanation, QStringLiteral("'teh' may be misspelled. Did you mean 'the'?"));
        QCOMPARE(guessed.position, 4);

        const SpellingError bare { QStringLiteral("zxq"), 0, 3, {} };
        const SpellingCorrection unguessed = bare.toCorrection(std::nullopt, ErrorCategory::spelling);
        // With no guesses, the word itself is proposed.
        QCOMPARE(unguessed.suggestedWord, QStringLiteral("zxq"));
        QCOMPARE(unguessed.explanation, QStringLiteral("'zxq' may be misspelled. Did you mean 'zxq'?"));
        // Each call makes a new id, so two corrections from the same error differ.
        QVERIFY(unguessed.id != bare.toCorrection(std::nullopt, ErrorCategory::spelling).id);

        // A given explanation is used as is, and the category passes straight through.
        const SpellingCorrection explained = bare.toCorrection(QStringLiteral("Given"), ErrorCategory::grammar);
        QCOMPARE(explained.explanation, QStringLiteral("Given"));
        QCOMPARE(explained.category, ErrorCategory::grammar);

        const SpellingError later { QStringLiteral("teh"), 9, 3, { QStringLiteral("the") } };
        // A correction from the same word at another position does not compare equal to the first
        // one.
        QVERIFY(!(later.toCorrection(std::nullopt, ErrorCategory::spelling) == guessed));
    }
};

QTEST_GUILESS_MAIN(MacSpellCheckServiceTest)
#include "tst_MacSpellCheckService.moc"
