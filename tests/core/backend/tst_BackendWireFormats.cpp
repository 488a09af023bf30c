/*
 * Checks the backend's JSON wire formats: how decodeJson turns reply bodies into
 * AccountUsageSummary, AccountUsageResponse and BackendWordTranslationResponse, and how the
 * request types serialise. Most tests build one valid usage summary with summaryWith and change a
 * single member. That way each row isolates one decoding rule: strict internet dates, exact 64-bit
 * integers, required and typed members, or nesting depth. Failures are checked by their exact
 * message, which names the member by its dotted path from the top object. Request bodies are
 * compared after a parse-and-dump round trip, so member order plays no part.
 */
#include "core/backend/AccountUsageResponse.h"
#include "core/backend/BackendTranslationRequest.h"
#include "core/backend/BackendVerificationRequest.h"
#include "core/backend/BackendWordTranslationResponse.h"
#include "core/backend/JsonReader.h"

#include <QTest>

using namespace kavel;

namespace {

// Builds a summary with every member the decoder needs; extraMembers is spliced in before the
// closing brace, so it must be empty or start with a comma.
QByteArray summaryWith(const QByteArray &extraMembers)
{
    return QByteArrayLiteral(R"({"window_days":30,"monthly_allowance_usd_micros":5000000,"used_usd_micros":1,)"
                             R"("remaining_usd_micros":2,"percent_consumed":24.5,"is_hard_blocked":false)")
        + extraMembers + '}';
}

} // namespace

class BackendWireFormatsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void internetDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid when the text must be refused

        const QDateTime whole(QDate(2025, 3, 1), QTime(10, 15, 30), Qt::UTC);
        QTest::newRow("Z") << QStringLiteral("2025-03-01T10:15:30Z") << whole;
        QTest::newRow("fraction Z") << QStringLiteral("2025-03-01T10:15:30.250Z") << whole.addMSecs(250);
        // Offsets are applied, so 11:15:30 at +01:00 is the same instant as 10:15:30Z.
        QTest::newRow("offset") << QStringLiteral("2025-03-01T11:15:30+01:00") << whole;
        // The -02:30 offset adds two and a half hours, so 07:45:30.5 becomes 10:15:30.500 UTC; a
        // one-digit fraction counts as 500 ms.
        QTest::newRow("fraction negative offset")
            << QStringLiteral("2025-03-01T07:45:30.5-02:30") << whole.addMSecs(500);
        // Digits beyond milliseconds are dropped, not rounded: .250999 gives 250 ms, not 251.
        QTest::newRow("microseconds") << QStringLiteral("2025-03-01T10:15:30.250999Z") << whole.addMSecs(250);
        // Every row from here must be refused. The decoder needs a full date, a T separator, a
        // time with seconds, a zone and nothing after it, and it rejects days that do not exist.
        QTest::newRow("date alone") << QStringLiteral("2025-03-01") << QDateTime();
        QTest::newRow("no zone") << QStringLiteral("2025-03-01T10:15:30") << QDateTime();
        QTest::newRow("no seconds") << QStringLiteral("2025-03-01T10:15Z") << QDateTime();
        QTest::newRow("space separator") << QStringLiteral("2025-03-01 10:15:30Z") << QDateTime();
        QTest::newRow("impossible day") << QStringLiteral("2025-02-30T10:15:30Z") << QDateTime();
        QTest::newRow("trailing text") << QStringLiteral("2025-03-01T10:15:30Zjunk") << QDateTime();
    }

    void internetDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);

        const auto summary
            = decodeJson<AccountUsageSummary>(summaryWith(",\"next_available_at\":\"" + text.toUtf8() + '"'));
        // An invalid expected value marks a row whose text must be refused, so success has to
        // match validity.
        QCOMPARE(summary.has_value(), expected.isValid());
        if (summary) {
            QCOMPARE(summary->nextAvailableAt, expected);
        } else {
            // The message embeds the refused text unchanged.
            QCOMPARE(summary.error(), QStringLiteral("Invalid ISO8601 date: ") + text);
        }
    }

    void absentAndNullDatesAreNone_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::newRow("absent") << QByteArray();
        QTest::newRow("null") << QByteArray(",\"next_available_at\":null");
    }

    void absentAndNullDatesAreNone()
    {
        QFETCH(QByteArray, extra);
        // An unknown member holding an array is added to show that members the type does not know
        // are skipped.
        const auto summary = decodeJson<AccountUsageSummary>(summaryWith(extra + ",\"unknown\":[1,2]"));
        if (!summary) {
            QFAIL(qPrintable(summary.error()));
        }
        // Absent and explicit null both give an empty optional, and the other members still
        // decode.
        QCOMPARE(summary->nextAvailableAt, std::nullopt);
        QCOMPARE(summary->percentConsumed, 24.5);
        QCOMPARE(summary->remainingUsdMicros, 2);
    }

    void integersAreExact64Bit_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<QString>("error"); // empty when the value decodes

        QTest::newRow("negative") << QByteArray("-5") << qint64(-5) << QString();
        QTest::newRow("largest") << QByteArray("9223372036854775807") << std::numeric_limits<qint64>::max()
                                 << QString();
        QTest::newRow("smallest") << QByteArray("-9223372036854775808") << std::numeric_limits<qint64>::min()
                                  << QString();
        // This value is one past the signed maximum but still fits an unsigned 64-bit number, and
        // the rows expect a different message for it than for a number beyond 64 bits altogether.
        QTest::newRow("one past largest") << QByteArray("9223372036854775808") << qint64(0)
                                          << QStringLiteral("Member \"window_days\" does not fit a 64-bit integer");
        QTest::newRow("beyond 64 bits") << QByteArray("123456789012345678901234") << qint64(0)
                                        << QStringLiteral("Member \"window_days\" is not a 64-bit integer");
        // A fraction, a quoted number and null are all refused; nothing is coerced into an
        // integer.
        QTest::newRow("fraction") << QByteArray("30.5") << qint64(0)
                                  << QStringLiteral("Member \"window_days\" is not a 64-bit integer");
        QTest::newRow("string") << QByteArray("\"30\"") << qint64(0)
                                << QStringLiteral("Member \"window_days\" is not an integer");
        QTest::newRow("null") << QByteArray("null") << qint64(0)
                              << QStringLiteral("Member \"window_days\" is not an integer");
    }

    void integersAreExact64Bit()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        QFETCH(QString, error);

        QByteArray body = summaryWith({});
        // Only the window_days value changes in an otherwise valid body, so any failure concerns
        // that member alone.
        body.replace("\"window_days\":30", QByteArray("\"window_days\":" + value));
        const auto summary = decodeJson<AccountUsageSummary>(body);
        if (error.isEmpty()) {
            if (!summary) {
                QFAIL(qPrintable(summary.error()));
            }
            QCOMPARE(summary->windowDays, expected);
        } else {
            QVERIFY(!summary.has_value());
            QCOMPARE(summary.error(), error);
        }
    }

    void wrongOrMissingMembersFailTheWholeBody_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");

        const QByteArray translation = R"({"text":"hus","detected_source_language":"EN"})";
        const QByteArray billing = R"({"metering_source":"tokens","charged_usd_micros":1200})";
        // A missing top-level member is reported by its bare name.
        QTest::newRow("no billing") << R"({"translation":)" + translation + R"(,"usage":)" + summaryWith({}) + '}'
                                    << QStringLiteral("Missing member \"billing\"");
        // A missing nested member is named by its dotted path from the top object.
        QTest::newRow("nested member missing")
            << R"({"translation":{"text":"hus"},"usage":)" + summaryWith({}) + R"(,"billing":)" + billing + '}'
            << QStringLiteral("Missing member \"translation.detected_source_language\"");
        // A quoted boolean is refused rather than read as false.
        QTest::newRow("boolean as string") << R"({"translation":)" + translation + R"(,"usage":)"
                + summaryWith({}).replace("\"is_hard_blocked\":false", "\"is_hard_blocked\":\"false\"")
                + R"(,"billing":)" + billing
                + '}' << QStringLiteral("Member \"usage.is_hard_blocked\" is not a boolean");
        QTest::newRow("usage not an object") << R"({"translation":)" + translation + R"(,"usage":[],"billing":)"
                + billing + '}' << QStringLiteral("Member \"usage\" is not an object");
        // The outer object plus 65 nested arrays goes past the 64-level limit, and the depth check
        // fires even though the member is one the type does not know.
        QTest::newRow("nested too deep") << "{\"extra\":" + QByteArray(65, '[') + QByteArray(65, ']') + '}'
                                         << QStringLiteral("JSON nested more than 64 levels deep");
        // The top level must be an object; an array is refused outright.
        QTest::newRow("array at top") << QByteArray("[]") << QStringLiteral("Expected a JSON object");
    }

    void wrongOrMissingMembersFailTheWholeBody()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        const auto response = decodeJson<BackendWordTranslationResponse>(body);
        // Any one of these faults fails the whole body, so no response value comes back.
        QVERIFY(!response.has_value());
        QCOMPARE(response.error(), error);
    }

    void progressValueIsClamped_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("expected");
        // The rows show progressValue as the percentage over 100, clamped to 0 to 1: 50 gives 0.5,
        // 150 gives 1 and -5 gives 0.
        QTest::newRow("negative") << -5.0 << 0.0;
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("half") << 50.0 << 0.5;
        QTest::newRow("all") << 100.0 << 1.0;
        QTest::newRow("over") << 150.0 << 1.0;
    }

    void progressValueIsClamped()
    {
        QFETCH(double, percent);
        QFETCH(double, expected);
        AccountUsageSummary summary;
        summary.percentConsumed = percent;
        QCOMPARE(summary.progressValue(), expected);
    }

    void userDatesDecodeInEitherSpelling_data()
    {
        QTest::addColumn<QByteArray>("dateMembers");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime instant(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);
        // User dates accept a snake_case or camelCase member name. A number is read as seconds
        // from a fixed reference instant, so 0 decodes to that instant itself.
        QTest::newRow("snake text") << QByteArray(R"("created_at":"2025-03-04T05:06:07.123Z")")
                                    << instant.addMSecs(123);
        QTest::newRow("camel text") << QByteArray(R"("createdAt":"2025-03-04T05:06:07Z")") << instant;
        QTest::newRow("reference seconds")
            << QByteArray(R"("created_at":0)") << QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    }

    void userDatesDecodeInEitherSpelling()
    {
        QFETCH(QByteArray, dateMembers);
        QFETCH(QDateTime, expected);
        // Besides the date, the user object holds only id, email and username.
        const auto response = decodeJson<AccountUsageResponse>(R"({"user":{"id":"u","email":"e","username":"n",)"
                                                               + dateMembers + R"(},"usage":)" + summaryWith({}) + '}');
        if (!response) {
            QFAIL(qPrintable(response.error()));
        }
        QCOMPARE(response->user.createdAt, expected);
    }

    void requestBodiesCarryExactlyTheirMembers()
    {
        // Keys come out in sorted order because nlohmann::json stores objects in a sorted map by
        // default, which fixes the order of the expected lists below.
        const auto members = [](const QByteArray &json) {
            const nlohmann::json body = nlohmann::json::parse(json.toStdString());
            QStringList keys;
            for (const auto &[key, value] : body.items()) {
                keys.append(QString::fromStdString(key));
            }
            return keys;
        };
        BackendTranslationRequest word { QStringLiteral("dog"), std::nullopt, QStringLiteral("EN"),
                                         QStringLiteral("SV") };
        // With context unset, the word request must have exactly three members and no context key
        // at all.
        QCOMPARE(members(word.toJson()),
                 (QStringList { QStringLiteral("source_language"), QStringLiteral("target_language"),
                                QStringLiteral("text") }));
        word.context = QStringLiteral("The dog barks.");
        QVERIFY(members(word.toJson()).contains(QStringLiteral("context")));

        // A quote, a newline and non-ASCII letters check that toJson escapes the text and keeps
        // the letters intact.
        const BackendVerificationRequest verify { QStringLiteral("Jag \"är\"\n"), QStringLiteral("SV"),
                                                  QStringLiteral("Français") };
        const nlohmann::json expected { { "text", "Jag \"är\"\n" },
                                        { "source_language", "SV" },
                                        { "translation_language", "Français" } };
        QCOMPARE(QString::fromStdString(nlohmann::json::parse(verify.toJson().toStdString()).dump()),
                 QString::fromStdString(expected.dump()));
    }
};

QTEST_GUILESS_MAIN(BackendWireFormatsTest)
#include "tst_BackendWireFormats.moc"
