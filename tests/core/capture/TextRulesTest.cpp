/*
 * Exercises the pure text rules: sanitizeForDisplay, ReverseGraphemeCursor,
 * DocumentContextManager's word, sentence and context extraction, and TextCaptureService's
 * caret-based extractLastWord and extractCurrentSentence. Most slots are data-driven: a _data
 * function lists rows and the matching slot fetches each row and compares. ReverseGraphemeCursor
 * is checked against QTextBoundaryFinder run over the whole text, at every position of two long
 * deterministic texts from mixedText. Positions and caret values count UTF-16 code units, while
 * word lengths and the 200 limit count grapheme clusters, and several rows pin that difference
 * down. The last slot feeds very large, mark-only and malformed texts through the same functions.
 */
#include "core/capture/DocumentContextManager.h"
#include "core/capture/InputValidator.h"
#include "core/capture/ReverseGraphemeCursor.h"
#include "core/capture/TextCaptureService.h"

#include <QTextBoundaryFinder>
#include <QtTest>

#include <random>

using namespace kavel;
using namespace Qt::StringLiterals;

using OptionalText = std::optional<QString>;
using OptionalPosition = std::optional<qint64>;

namespace {

// These are the first code units of the high and low surrogate ranges. Used alone, they form
// strings that are not valid UTF-16.
constexpr QChar kLoneHigh(0xD800);
constexpr QChar kLoneLow(0xDC00);

// Literal text, NULs and lone surrogates included.
template<std::size_t N> QString u(const char16_t (&text)[N])
{
    // N - 1 drops the literal's terminator. The explicit length keeps embedded NULs, so they do
    // not end the string.
    return QString::fromUtf16(text, N - 1);
}

// Returns every grapheme boundary of the text in ascending order, starting at 0 and ending at
// text.size(). toNextBoundary returns -1 after the last boundary, which ends the loop.
QList<qsizetype> fullTextBoundaries(const QString &text)
{
    QList<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype p = finder.position(); p >= 0; p = finder.toNextBoundary()) {
        boundaries.append(p);
    }
    return boundaries;
}

// A long text of clusters whose rules look back (flags, emoji sequences, combining runs, Hangul
// jamo, CR LF), shuffled with a fixed seed; withAscii false leaves no ASCII at all. No script that
// Qt tailors (Thai, Indic): there its answers depend on script runs far away.
QString mixedText(bool withAscii, int pieces)
{
    QStringList parts { u(u"nai\u0308ve"),
                        u(u"👨‍👩‍👧‍👦"),
                        u(u"🇸🇪🇹🇷🇩🇪"),
                        u(u"한국어"),
                        u(u"\u1100\u1161\u11A8\u1100\u1161"),
                        u(u"e\u0301\u0302\u0303"),
                        u(u"中文。"),
                        u(u"👍🏽"),
                        u(u"\u3000"),
                        u(u"é\u200D😀") };
    // The ASCII pieces, including CR LF and keycap sequences, are added only when withAscii is
    // set.
    if (withAscii) {
        parts << u"word "_s << u"\r\n"_s << u(u"#\uFE0F\u20E3") << u"\t"_s << u"x"_s;
        // Runs longer than any look-back margin: 40 flags and 100 combining marks.
        parts << u(u"🇸🇪").repeated(40) << u'a' + QString(100, QChar(0x0301));
    }
    // The fixed seed makes the same text every run, so a reported failing position can be
    // reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<qsizetype> pick(0, parts.size() - 1);
    QString text;
    // pick draws from 0 to parts.size() - 1 inclusive. 600 or 900 pieces give a text well over the
    // 3000 code units checked below.
    for (int i = 0; i < pieces; ++i) {
        text += parts[pick(random)];
    }
    return text;
}

} // namespace

class TextRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sanitizeForDisplay_data();
    void sanitizeForDisplay();
    void reverseCursorAgreesWithWholeTextBoundaries_data();
    void reverseCursorAgreesWithWholeTextBoundaries();
    void extractCurrentWord_data();
    void extractCurrentWord();
    void extractCurrentSentence_data();
    void extractCurrentSentence();
    void extractTranslationContext_data();
    void extractTranslationContext();
    void extractLastWordAtCaret_data();
    void extractLastWordAtCaret();
    void extractCurrentSentenceAtCaret_data();
    void extractCurrentSentenceAtCaret();
    void hostileTextsGoThroughWithoutHarm();
};

void TextRulesTest::sanitizeForDisplay_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // Tab, CR, LF and spaces survive, while the other control and format characters in the rows
    // below are removed.
    QTest::newRow("tabs and line breaks stay") << QStringLiteral(" a\tb\r\nc ") << QStringLiteral(" a\tb\r\nc ");
    QTest::newRow("NUL, escape and zero-width space inside a word")
        << u(u"he\u0000l\u001Bl\u200Bo") << QStringLiteral("hello");
    QTest::newRow("C1 control, byte-order mark, direction marks")
        << u(u"\uFEFFa\u0085b\u200Ec\u202Ed") << QStringLiteral("abcd");
    // The zero-width joiner is removed like any other format character, so the joined pair becomes
    // two separate emoji.
    QTest::newRow("zero-width joiner goes with the format characters") << u(u"👨\u200D👩") << u(u"👨👩");
    QTest::newRow("emoji, combining marks and other scripts stay")
        << u(u"😀 e\u0301 中文 🇸🇪") << u(u"😀 e\u0301 中文 🇸🇪");
    // A format character outside the basic plane is stored as a surrogate pair, and both units are
    // removed together.
    QTest::newRow("format character outside the basic plane") << u(u"a\U000E0001b") << QStringLiteral("ab");
    // 0xD83D at the very end has no low surrogate after it, so it is lone too. Each lone unit
    // becomes one U+FFFD.
    QTest::newRow("lone surrogates become replacement characters")
        << u"a"_s + kLoneHigh + u'b' + kLoneLow + QChar(0xD83D) << u(u"a\uFFFDb\uFFFD\uFFFD");
}

void TextRulesTest::sanitizeForDisplay()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(InputValidator::sanitizeForDisplay(input), expected);
}

void TextRulesTest::reverseCursorAgreesWithWholeTextBoundaries_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("mixed with ASCII") << mixedText(true, 600);
    QTest::newRow("no ASCII to cut at") << mixedText(false, 900);
}

// The cursor looks at windows of the text only; its boundaries must be the whole text's.
void TextRulesTest::reverseCursorAgreesWithWholeTextBoundaries()
{
    QFETCH(QString, text);
    // The text must be far longer than the windows the cursor looks at, so that window edges are
    // actually crossed.
    QVERIFY(text.size() > 3000);
    const QList<qsizetype> expected = fullTextBoundaries(text);

    for (qsizetype position = 0; position <= text.size(); ++position) {
        // upper_bound finds the first boundary past position, and stepping back one gives the
        // greatest boundary at or before it. With boundaries {0, 2, 5} and position 4 that is 2.
        // expected always starts at 0, so the step back never leaves the list.
        const qsizetype wanted = *(std::upper_bound(expected.begin(), expected.end(), position) - 1);
        // The constructor must snap a position inside a cluster back to that cluster's start.
        if (ReverseGraphemeCursor(text, position).position() != wanted) {
            QFAIL(qPrintable(QStringLiteral("position %1 snapped wrongly").arg(position)));
        }
    }
    // The start points are the end, one unit before the end (possibly inside a cluster), just past
    // the middle, and a fixed 1500.
    for (const qsizetype start : { text.size(), text.size() - 1, text.size() / 2 + 1, qsizetype(1500) }) {
        ReverseGraphemeCursor cursor(text, start);
        QList<qsizetype> walked { cursor.position() };
        // toPrevious returns false once the start is reached. Prepending builds the walked
        // boundaries in ascending order for comparison.
        while (cursor.toPrevious()) {
            walked.prepend(cursor.position());
        }
        // The expected walk is every whole-text boundary from 0 up to start.
        const QList<qsizetype> wanted(expected.begin(), std::upper_bound(expected.begin(), expected.end(), start));
        QCOMPARE(walked, wanted);
    }
}

void TextRulesTest::extractCurrentWord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::addColumn<qsizetype>("length");

    // The word is everything after the last blank or punctuation, and length counts characters:
    // the combining-mark row below is 6 code units but length 5.
    QTest::newRow("after a blank") << QStringLiteral("Hello wor") << QStringLiteral("wor") << qsizetype(3);
    QTest::newRow("hyphen is punctuation") << QStringLiteral("state-of") << QStringLiteral("of") << qsizetype(2);
    // The apostrophe counts as punctuation, so only "s" remains.
    QTest::newRow("apostrophe is punctuation") << QStringLiteral("it's") << QStringLiteral("s") << qsizetype(1);
    // "$" is not punctuation here, so it stays part of the word.
    QTest::newRow("currency is not punctuation")
        << QStringLiteral("price $42") << QStringLiteral("$42") << qsizetype(3);
    QTest::newRow("ends in a blank") << QStringLiteral("Hello ") << QString() << qsizetype(0);
    // A trailing full stop leaves no current word: empty string, length 0.
    QTest::newRow("ends in a full stop") << QStringLiteral("end.") << QString() << qsizetype(0);
    QTest::newRow("a single word") << QStringLiteral("word") << QStringLiteral("word") << qsizetype(4);
    QTest::newRow("empty") << QString() << QString() << qsizetype(0);
    QTest::newRow("after a line break") << QStringLiteral("line\nnext") << QStringLiteral("next") << qsizetype(4);
    QTest::newRow("ideographic space separates") << u(u"a\u3000中文") << u(u"中文") << qsizetype(2);
    QTest::newRow("combining marks count with their base") << u(u"le nai\u0308ve") << u(u"nai\u0308ve") << qsizetype(5);
    // Each emoji sequence, whether skin tone, flag or family, counts as one character, giving
    // length 3.
    QTest::newRow("emoji sequences are one character each")
        << u(u"x 👍🏽🇸🇪👨‍👩‍👧") << u(u"👍🏽🇸🇪👨‍👩‍👧") << qsizetype(3);
    // Next to a Thai letter the two-person sequence is returned whole with length 3, and neither
    // surrogate pair is split.
    QTest::newRow("an emoji next to a tailored script keeps its surrogate pairs")
        << u(u"ก 👨‍👩") << u(u"👨‍👩") << qsizetype(3);
    QTest::newRow("a blank carrying a combining mark still separates")
        << u(u"ab \u0301cd") << QStringLiteral("cd") << qsizetype(2);
}

void TextRulesTest::extractCurrentWord()
{
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(qsizetype, length);
    const auto current = DocumentContextManager::extractCurrentWord(text);
    QCOMPARE(current.word, word);
    QCOMPARE(current.length, length);
}

void TextRulesTest::extractCurrentSentence_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sentence");

    // The sentence is what follows the last terminator, trimmed, so "Is it? Yes" gives "Yes".
    QTest::newRow("after a question mark") << QStringLiteral("Is it? Yes") << QStringLiteral("Yes");
    QTest::newRow("no terminator") << QStringLiteral("No terminator here") << QStringLiteral("No terminator here");
    // A trailing terminator leaves an empty current sentence.
    QTest::newRow("ends in a full stop") << QStringLiteral("Ends here.") << QString();
    QTest::newRow("after an exclamation mark, trimmed of line breaks")
        << QStringLiteral("Hi!\n  next line \n") << QStringLiteral("next line");
    // The decimal point is treated as a sentence end, leaving "14".
    QTest::newRow("a decimal point ends a sentence") << QStringLiteral("Pi is 3.14") << QStringLiteral("14");
    // The ellipsis character and the semicolon are not terminators, so the whole text is returned.
    QTest::newRow("ellipsis and semicolon do not") << u(u"Wait… what; ok") << u(u"Wait… what; ok");
    // A full stop carrying a combining mark forms a different cluster, so it no longer ends the
    // sentence.
    QTest::newRow("a full stop carrying a mark is another character") << u(u"a.\u0301b") << u(u"a.\u0301b");
    QTest::newRow("empty") << QString() << QString();
}

void TextRulesTest::extractCurrentSentence()
{
    QFETCH(QString, text);
    QFETCH(QString, sentence);
    QCOMPARE(DocumentContextManager::extractCurrentSentence(text), sentence);
}

void TextRulesTest::extractTranslationContext_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("wordLength");
    QTest::addColumn<OptionalText>("context");

    // a200 matches the 200-character limit passed in extractTranslationContext.
    const QString a200(200, u'a');
    const QString accented200 = QStringLiteral("e\u0301").repeated(200);
    // The context is the text before the last wordLength characters, trimmed: "Hello wor" with 3
    // gives "Hello".
    QTest::newRow("preceding text trimmed") << QStringLiteral("Hello wor") << qsizetype(3) << OptionalText(u"Hello"_s);
    QTest::newRow("word is the whole text") << QStringLiteral("word") << qsizetype(4) << OptionalText();
    // A wordLength longer than the text gives nullopt, just as a word covering the whole text
    // does.
    QTest::newRow("word longer than the text") << QStringLiteral("word") << qsizetype(9) << OptionalText();
    // A short all-blank prefix gives nullopt. Compare the 250-blank row, which gives an empty
    // string instead.
    QTest::newRow("short blank preceding text") << QStringLiteral(" \t word") << qsizetype(4) << OptionalText();
    QTest::newRow("exactly 200 characters kept") << a200 + u'w' << qsizetype(1) << OptionalText(a200);
    // Only the last 200 characters before the word are kept, so the leading 'b' is dropped.
    QTest::newRow("201 characters lose the first") << u'b' + a200 + u'w' << qsizetype(1) << OptionalText(a200);
    // accented200 is 400 code units but 200 characters, so all of it is kept and only 'b' is
    // dropped.
    QTest::newRow("characters, not code units")
        << u'b' + accented200 + u'w' << qsizetype(1) << OptionalText(accented200);
    QTest::newRow("long blank tail trims to empty")
        << u'x' + QString(250, u' ') + u'w' << qsizetype(1) << OptionalText(QString());
    // The trailing space before the word is trimmed, but the line breaks at both ends stay.
    QTest::newRow("line breaks are not trimmed")
        << QStringLiteral("\n a\n wor") << qsizetype(3) << OptionalText(u"\n a\n"_s);
}

void TextRulesTest::extractTranslationContext()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, wordLength);
    QFETCH(OptionalText, context);
    QCOMPARE(DocumentContextManager::extractTranslationContext(text, wordLength, 200), context);
}

void TextRulesTest::extractLastWordAtCaret_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptionalPosition>("cursor");
    QTest::addColumn<OptionalText>("word");
    QTest::addColumn<QString>("context");

    // The caret at 9 is the end of "Hello wor". The context before the word is trimmed to "Hello".
    QTest::newRow("caret after a word") << QStringLiteral("Hello wor") << OptionalPosition(9) << OptionalText(u"wor"_s)
                                        << QStringLiteral("Hello");
    // A caret right after a blank has no word before it, so the result is nullopt.
    QTest::newRow("caret after a blank") << QStringLiteral("Hello world") << OptionalPosition(6) << OptionalText()
                                         << QString();
    // A caret past the end is clamped to the end of the text.
    QTest::newRow("caret beyond the end")
        << QStringLiteral("Hello wor") << OptionalPosition(90) << OptionalText(u"wor"_s) << QStringLiteral("Hello");
    QTest::newRow("no caret") << QStringLiteral("Hello wor") << OptionalPosition() << OptionalText(u"wor"_s)
                              << QStringLiteral("Hello");
    QTest::newRow("caret at the start") << QStringLiteral("Hello") << OptionalPosition(0) << OptionalText()
                                        << QString();
    // A negative caret gives nullopt, like a caret at the start.
    QTest::newRow("negative caret") << QStringLiteral("Hello") << OptionalPosition(-2) << OptionalText() << QString();
    QTest::newRow("empty text") << QString() << OptionalPosition(3) << OptionalText() << QString();
    // Text after the caret is ignored. "word" at caret 4 has nothing before it, so the context is
    // empty.
    QTest::newRow("no context") << QStringLiteral("word rest") << OptionalPosition(4) << OptionalText(u"word"_s)
                                << QString();
    // The caret counts UTF-16 units: an emoji before it takes two.
    QTest::newRow("emoji before the caret")
        << u(u"😀 café time") << OptionalPosition(7) << OptionalText(u"café"_s) << u(u"😀");
    QTest::newRow("combining mark before the caret")
        << u(u"nai\u0308ve word") << OptionalPosition(6) << OptionalText(u(u"nai\u0308ve")) << QString();
    QTest::newRow("flags before the caret")
        << u(u"🇸🇪🇹🇷 go on") << OptionalPosition(11) << OptionalText(u"go"_s) << u(u"🇸🇪🇹🇷");
    QTest::newRow("caret inside a surrogate pair")
        << u(u"ab😀") << OptionalPosition(3) << OptionalText(u"ab"_s) << QString();
    QTest::newRow("caret between a letter and its mark")
        << u(u"cafe\u0301s") << OptionalPosition(4) << OptionalText(u"caf"_s) << QString();
}

void TextRulesTest::extractLastWordAtCaret()
{
    QFETCH(QString, text);
    QFETCH(OptionalPosition, cursor);
    QFETCH(OptionalText, word);
    QFETCH(QString, context);
    const auto result = TextCaptureService::extractLastWord(text, cursor);
    QCOMPARE(result.has_value(), word.has_value());
    if (result) {
        QCOMPARE(result->word, *word);
        QCOMPARE(result->context, context);
    }
}

void TextRulesTest::extractCurrentSentenceAtCaret_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptionalPosition>("cursor");
    QTest::addColumn<OptionalText>("sentence");

    // Without a caret, the sentence is taken at the end of the text.
    QTest::newRow("no caret") << QStringLiteral("First one. Second one") << OptionalPosition()
                              << OptionalText(u"Second one"_s);
    // A caret just after a full stop gives nullopt.
    QTest::newRow("caret after a full stop") << QStringLiteral("Done.") << OptionalPosition(5) << OptionalText();
    QTest::newRow("caret inside the text")
        << QStringLiteral("One. Two three. Four") << OptionalPosition(14) << OptionalText(u"Two three"_s);
    QTest::newRow("emoji before the caret")
        << u(u"Hi 👋. Bon día 😀 amigo. Más") << OptionalPosition(23) << OptionalText(u(u"Bon día 😀 amigo"));
}

void TextRulesTest::extractCurrentSentenceAtCaret()
{
    QFETCH(QString, text);
    QFETCH(OptionalPosition, cursor);
    QFETCH(OptionalText, sentence);
    QCOMPARE(TextCaptureService::extractCurrentSentence(text, cursor), sentence);
}

void TextRulesTest::hostileTextsGoThroughWithoutHarm()
{
    // 10 MB of sentences with a NUL in each.
    const QString big = u(u"lorem ipsum dolor\u0000 sit. ").repeated(10 * 1024 * 1024 / 50) + u"amet"_s;
    const QString clean = InputValidator::sanitizeForDisplay(big);
    // Only the NULs are removed, so the length drops by exactly their count.
    QCOMPARE(clean.size(), big.size() - big.count(QChar(0)));
    QCOMPARE(TextCaptureService::extractLastWord(clean, std::nullopt)->word, QStringLiteral("amet"));
    const QString context = TextCaptureService::extractLastWord(clean, std::nullopt)->context;
    QVERIFY(context.endsWith(u"sit."_s));
    // The context is capped at 200 characters and ends with the previous "sit.". Trimming blanks
    // at either end may shorten it a little below 200.
    QVERIFY(context.size() > 190 && context.size() <= 200);
    QCOMPARE(TextCaptureService::extractCurrentSentence(clean, std::nullopt), QStringLiteral("amet"));

    // Only combining marks: one character with nothing before it.
    const QString marks(100000, QChar(0x0301));
    QCOMPARE(InputValidator::sanitizeForDisplay(marks), marks);
    // A text of marks alone is one cluster. With no caret, the whole run is the word and the
    // context is empty.
    QCOMPARE(TextCaptureService::extractLastWord(marks, std::nullopt),
             std::optional(TextCaptureService::WordWithContext { marks, QString() }));
    // Caret 5000 lies inside the single cluster and snaps back to 0, so there is no word.
    QCOMPARE(TextCaptureService::extractLastWord(marks, 5000), std::nullopt);
    QCOMPARE(TextCaptureService::extractCurrentSentence(marks, std::nullopt), marks);

    // Lone surrogates and NUL bytes straight from another application, before sanitising.
    const QString broken = u"ab"_s + kLoneHigh + u(u" c\u0000d") + kLoneLow;
    // The caret runs from -1 to size + 1, covering negative, mid-surrogate and past-the-end
    // values. The results are discarded, and the calls need only return.
    for (qint64 caret = -1; caret <= broken.size() + 1; ++caret) {
        TextCaptureService::extractLastWord(broken, caret);
        TextCaptureService::extractCurrentSentence(broken, caret);
    }
    // extractLastWord does not sanitise: the word keeps the NUL and the lone low surrogate.
    QCOMPARE(TextCaptureService::extractLastWord(broken, std::nullopt)->word, u(u"c\u0000d") + kLoneLow);
    // Sanitising removes the NUL and turns each lone surrogate into U+FFFD.
    QCOMPARE(InputValidator::sanitizeForDisplay(broken), u(u"ab\uFFFD cd\uFFFD"));
}

// The text rules need no application object, so none is created.
QTEST_APPLESS_MAIN(TextRulesTest)
#include "TextRulesTest.moc"
