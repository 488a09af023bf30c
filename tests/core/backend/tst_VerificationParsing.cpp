/*
 * Checks OpenAIVerificationParser::parse against a table of raw response texts and expects each
 * text either to parse or to be refused. Bare JSON and JSON inside a lower-case "json" or
 * unlabelled code fence are accepted, and blank lines around the fence are allowed. Every accepted
 * row must equal parsedAnswer(). Every refused row must give invalidResponse with a fixed
 * description. Separate slots check VerificationResult::fallback, CorrectionItem ids,
 * SpellingCorrection equality and the ErrorCategory conversions.
 */
#include "core/backend/OpenAIVerificationParser.h"
#include "core/backend/SpellingCorrection.h"

#include <QTest>

using namespace kavel;

namespace {

// Every row of the parse table is built from this one-line JSON. Each refusal row changes one
// substring with replace, so exactly one rule is broken per row.
const QString answer = QStringLiteral(
    R"({"translation":"I have a cat","corrections":[{"original":"has","corrected":"have","explanation":"Use have with I"}],)"
    R"("natural":"I have got a cat","isCorrect":false})");

// This is the value that answer must parse to, given in field order: translation, corrections,
// naturalVersion, isCorrect.
VerificationResult parsedAnswer()
{
    return { QStringLiteral("I have a cat"),
             { { QStringLiteral("has"), QStringLiteral("have"), QStringLiteral("Use have with I") } },
             QStringLiteral("I have got a cat"),
             false };
}

} // namespace

class VerificationParsingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesOrRefuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");

        const QString fence = QStringLiteral("```");
        QTest::newRow("bare") << answer << true;
        // Spaces and blank lines around the fence are tolerated, which shows the text is trimmed
        // before the fence is recognised.
        QTest::newRow("json fence with blank lines") << QStringLiteral("\n\n  ") + fence + QStringLiteral("json\n")
                + answer + u'\n' + fence
                + QStringLiteral("\n\n") << true;
        QTest::newRow("unlabelled fence") << fence + u'\n' + answer + u'\n' + fence << true;
        // The fence label is case-sensitive. "json" parses, but "JSON" is refused.
        QTest::newRow("upper-case label") << fence + QStringLiteral("JSON\n") + answer + u'\n' + fence << false;
        // Trailing prose makes the whole text invalid. The JSON object is not cut out of
        // surrounding text.
        QTest::newRow("followed by prose") << answer + QStringLiteral("\nHope this helps!") << false;
        // Replacing "false}" with "\"true\"}" turns isCorrect into a string, so the field must be
        // a JSON boolean.
        QTest::newRow("isCorrect as string")
            << QString(answer).replace(QStringLiteral("false}"), QStringLiteral("\"true\"}")) << false;
        // Renaming the key to "nat" leaves natural absent, which is enough to refuse the response.
        QTest::newRow("natural missing") << QString(answer).replace(QStringLiteral("\"natural\""),
                                                                    QStringLiteral("\"nat\""))
                                         << false;
        // Dropping explanation from the only correction refuses the whole response. One incomplete
        // item is not skipped.
        QTest::newRow("correction item incomplete")
            << QString(answer).replace(QStringLiteral(",\"explanation\":\"Use have with I\""), QString()) << false;
        QTest::newRow("empty") << QString() << false;
    }

    void parsesOrRefuses()
    {
        QFETCH(QString, text);
        QFETCH(bool, parses);

        const auto result = OpenAIVerificationParser::parse(text);
        QCOMPARE(result.has_value(), parses);
        if (parses) {
            QCOMPARE(*result, parsedAnswer());
        } else {
            // Every kind of refusal comes back as the same single error value.
            QCOMPARE(result.error(), VerificationResultParseError::invalidResponse);
            QCOMPARE(description(result.error()), QStringLiteral("Invalid OpenAI response."));
        }
    }

    void correctAnswerWithoutItems()
    {
        // An empty corrections array and an unknown extra key are both accepted.
        const auto result = OpenAIVerificationParser::parse(
            QStringLiteral(R"({"translation":"ok","corrections":[],"natural":"ok","isCorrect":true,"extra":1})"));
        QVERIFY(result.has_value());
        QVERIFY(result->isCorrect);
        QVERIFY(result->corrections.isEmpty());
    }

    void gravesInsideStringsAreRemovedToo()
    {
        // Triple graves are stripped even inside a JSON string value, so "write ```b``` here"
        // comes back as "write b here".
        const auto result = OpenAIVerificationParser::parse(
            QStringLiteral(R"({"translation":"t","corrections":[{"original":"a","corrected":"b",)"
                           R"("explanation":"write ```b``` here"}],"natural":"n","isCorrect":false})"));
        QVERIFY(result.has_value());
        QCOMPARE(result->corrections.first().explanation, QStringLiteral("write b here"));
    }

    void fallbackKeepsTheTrimmedRawText()
    {
        const QString raw = QStringLiteral("  ```JSON\n{\"translation\": 1}\n```\n ");
        const VerificationResult fallback = VerificationResult::fallback(raw);
        // The fallback only trims outer whitespace. The fence and its label stay verbatim in
        // translation.
        QCOMPARE(fallback.translation, QStringLiteral("```JSON\n{\"translation\": 1}\n```"));
        QVERIFY(fallback.corrections.isEmpty());
        QVERIFY(fallback.naturalVersion.isEmpty());
        QVERIFY(!fallback.isCorrect);
        QCOMPARE(VerificationResult::fallback(QString()).translation, QString());
    }

    void identitiesAndEquality()
    {
        const CorrectionItem item { QStringLiteral("a|b"), QStringLiteral("c"), QStringLiteral("d") };
        // The id joins the three fields with "|". A "|" inside a field is kept as is, so
        // "a|b","c","d" gives "a|b|c|d".
        QCOMPARE(item.id(), QStringLiteral("a|b|c|d"));
        // A copy has the same id, so the id is derived from the content and not from the instance.
        QCOMPARE(CorrectionItem(item).id(), item.id());

        const SpellingCorrection first {
            QUuid::createUuid(),    QStringLiteral("teh"), QStringLiteral("the"), QStringLiteral("one"), 4,
            ErrorCategory::spelling
        };
        SpellingCorrection second {
            QUuid::createUuid(),   QStringLiteral("teh"), QStringLiteral("the"), QStringLiteral("two"), 4,
            ErrorCategory::grammar
        };
        // These two differ in uuid, in the fourth string and in category, yet compare equal.
        // Changing position alone breaks equality.
        QCOMPARE(first, second);
        second.position = 9;
        QVERIFY(!(first == second));
    }

    void errorCategories()
    {
        // allCases has exactly three entries, and each one survives a rawValue/fromRawValue round
        // trip.
        QCOMPARE(ErrorCategory::allCases().size(), 3);
        for (const ErrorCategory category : ErrorCategory::allCases()) {
            QCOMPARE(ErrorCategory::fromRawValue(category.rawValue()), category);
        }
        QCOMPARE(ErrorCategory(ErrorCategory::wordChoice).rawValue(), QStringLiteral("wordChoice"));
        QCOMPARE(ErrorCategory(ErrorCategory::wordChoice).displayName(), QStringLiteral("Word Choice"));
        QCOMPARE(ErrorCategory(ErrorCategory::grammar).iconName(), QStringLiteral("text.badge.checkmark"));
        QCOMPARE(ErrorCategory(ErrorCategory::spelling).color(), ErrorCategory::Color::red);
        // fromRawValue is case-sensitive: "Spelling" is not "spelling" and gives nullopt.
        QCOMPARE(ErrorCategory::fromRawValue(QStringLiteral("Spelling")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(VerificationParsingTest)
#include "tst_VerificationParsing.moc"
