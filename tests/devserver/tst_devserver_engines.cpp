/*
 * Tests the development server's translation engines: the dictd dictionary reader and its
 * first-translation extraction, the offline verifier's answer, and a chat engine that talks to a
 * local fake of an OpenAI-compatible chat-completions endpoint. Each server test builds a
 * DevServerHarness, signs up a user for a bearer token and posts to the translation API. The chat
 * tests hand the harness a ChatEngine aimed at a FakeChatEndpoint, then check both the server's
 * answer and what the endpoint recorded. verificationOf reads a verification answer in two steps,
 * and a failure at either step comes back as a readable error string.
 */
#include "DevServerHarness.h"

#include "core/backend/BackendVerificationResponse.h"
#include "core/backend/JsonReader.h"
#include "core/backend/OpenAIVerificationParser.h"
#include "devserver/ChatEngine.h"
#include "devserver/DictdDictionary.h"
#include "devserver/DictionaryEngine.h"

#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;
using kavel::devserver::DictionaryEngine;
using nlohmann::json;

// Registers the optional result type so it can be a QTest data column in the chat verification
// rows.
Q_DECLARE_METATYPE(std::optional<kavel::VerificationResult>)

namespace {

// A verification answer as the client reads it: the body, then the verifier's text in it.
std::expected<VerificationResult, QString> verificationOf(const HttpResult &answer)
{
    // First step: the body must decode as a BackendVerificationResponse; that decode error is
    // passed on unchanged.
    const auto response = decodeJson<BackendVerificationResponse>(answer.body);
    if (!response) {
        return std::unexpected(response.error());
    }
    // Second step parses the verifier's text inside the response. On failure the error description
    // is followed by a space and the raw text, so a failing test shows what the engine wrote.
    const auto result = OpenAIVerificationParser::parse(response->result.content);
    if (!result) {
        return std::unexpected(description(result.error()) + u' ' + response->result.content);
    }
    return *result;
}

// A local stand-in for an OpenAI-compatible chat-completions API.
class FakeChatEndpoint
{
public:
    // The route records each request before answering, so a test can inspect what the engine sent
    // after its call returns.
    FakeChatEndpoint()
    {
        m_server.route(QStringLiteral("/v1/chat/completions"), [this](const QHttpServerRequest &request) {
            // With a null callback and exceptions off, an unparsable body becomes a discarded json
            // value instead of throwing inside the handler.
            lastRequest = json::parse(request.body().toStdString(), nullptr, false);
            lastAuthorization = request.value("Authorization");
            // Any status other than 200 is answered with that status and an empty JSON object,
            // which lets a test simulate a failing upstream.
            if (status != 200) {
                return QHttpServerResponse(QByteArrayLiteral("application/json"), QByteArrayLiteral("{}"),
                                           static_cast<QHttpServerResponse::StatusCode>(status));
            }
            // Otherwise the answer is a minimal chat.completion with one choice whose message
            // content is the content field, verbatim.
            const json answer { { "id", "chatcmpl-1" },
                                { "object", "chat.completion" },
                                { "choices",
                                  json::array({ { { "index", 0 },
                                                  { "message", { { "role", "assistant" }, { "content", content } } },
                                                  { "finish_reason", "stop" } } }) } };
            return QHttpServerResponse(QByteArrayLiteral("application/json"), QByteArray::fromStdString(answer.dump()));
        });
        // Port 0 lets the system pick a free port; listen returns the one chosen, which baseUrl
        // then uses.
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }
    // The route sits under this base as chat/completions, on the same loopback host.
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/v1/").arg(m_port)); }

    // Set by the test before the engine calls; the reply text, untrimmed.
    std::string content;
    // Status the route answers with; 200 gives a normal completion.
    int status = 200;
    // Overwritten by each request, so it holds only the latest one.
    json lastRequest;
    QByteArray lastAuthorization;

private:
    QHttpServer m_server;
    quint16 m_port = 0;
};

} // namespace

class DevServerEnginesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Depends on the system's freedict Swedish-English package and fails with a message, not a
    // skip, when it is absent.
    void readsTheInstalledFreeDictDictionaries()
    {
        // The packaged files are dictzip-compressed; a look-up inflates only the chunks it needs.
        const QString base = QStringLiteral("/usr/share/dictd/freedict-swe-eng");
        QVERIFY2(QFileInfo::exists(base + QStringLiteral(".dict.dz")), "dict-freedict-swe-eng is not installed");
        auto dictionary = kavel::devserver::DictdDictionary::open(base);
        QVERIFY(dictionary.has_value());
        // A loose lower bound showing the index was read, not an exact headword count.
        QVERIFY((*dictionary)->headwordCount() > 1000);
        // The query is capitalised, yet an entry must still be found.
        const auto entries = (*dictionary)->entries(QStringLiteral("Hus"));
        QVERIFY(!entries.isEmpty());
        QCOMPARE(DictionaryEngine::firstTranslation(entries.constFirst().text), QStringLiteral("house"));
        // A word missing from the dictionary gives an empty list rather than an error.
        QVERIFY((*dictionary)->entries(QStringLiteral("qqqxxy")).isEmpty());
    }

    // Each entry's first line holds the headword and pronunciation, which are never the answer.
    // Traced rows: "1. gå" yields "gå" without its number, "Haus <neut>" drops the label, "[mus.]
    // house music <n>, house <n>" skips the domain and stops at the first label to give "house
    // music", "elma. apple juice…" stops at the period, and a note alone gives an empty string.
    void firstTranslation_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("translation");
        QTest::newRow("plain") << QStringLiteral("hus /hˈʉs/\nhouse\n") << QStringLiteral("house");
        QTest::newRow("numbered senses") << QStringLiteral("go /gou/\n1. gå\n2. fara, åka\n") << QStringLiteral("gå");
        QTest::newRow("labels and examples")
            << QStringLiteral("house /hˈaʊs/\nHaus <neut>\n      \"build a house\"  - ein Haus bauen\n see: {houses}\n")
            << QStringLiteral("Haus");
        QTest::newRow("domain first") << QStringLiteral("House /x/ <fem>\n [mus.] house music <n>, house <n>\n")
                                      << QStringLiteral("house music");
        QTest::newRow("senses run on in one line")
            << QStringLiteral("apple /x/\n1. elma. apple juice elma suyu.\n") << QStringLiteral("elma");
        QTest::newRow("notes only") << QStringLiteral("x /x/\n         Note: nothing\n") << QString();
    }

    void firstTranslation()
    {
        QFETCH(QString, entry);
        QFETCH(QString, translation);
        QCOMPARE(DictionaryEngine::firstTranslation(entry), translation);
    }

    // Uses the offline engine and its fixture dictionary: the typo "hosue" is reported with its
    // fix and the whole charge is the verify-text price.
    void offlineVerificationReportsSpelling()
    {
        DevServerHarness harness;
        const QString token = harness.signUp(QStringLiteral("v@example.se"), QStringLiteral("v"));
        const HttpResult result = harness.post(
            QStringLiteral("/api/translations/verify-text"),
            { { "text", "A big hosue" }, { "source_language", "EN" }, { "translation_language", "Svenska" } }, token);
        QCOMPARE(result.status, 200);
        const auto response = decodeJson<BackendVerificationResponse>(result.body);
        QVERIFY2(response.has_value(), response ? "" : qPrintable(response.error()));
        QCOMPARE(response->billing.chargedUsdMicros, harness.config().priceVerifyTextUsdMicros);
        // Usage equals one charge because the user is new and this is the first billed call.
        QCOMPARE(response->usage.usedUsdMicros, harness.config().priceVerifyTextUsdMicros);
        // Fenced as a model writes it.
        QVERIFY(response->result.content.startsWith(QStringLiteral("```json\n")));
        QVERIFY(response->result.content.endsWith(QStringLiteral("\n```")));
        const auto verification = verificationOf(result);
        QVERIFY2(verification.has_value(), verification ? "" : qPrintable(verification.error()));
        QVERIFY(!verification->isCorrect);
        QCOMPARE(verification->corrections.size(), 1);
        QCOMPARE(verification->corrections[0].original, QStringLiteral("hosue"));
        QCOMPARE(verification->corrections[0].corrected, QStringLiteral("house"));
        QVERIFY(verification->corrections[0].explanation.contains(u"hosue"));
        // The natural version is the input with the single correction applied.
        QCOMPARE(verification->naturalVersion, QStringLiteral("A big house"));
        // Explanations go into the named language: English to Swedish through the fixture dictionary.
        QCOMPARE(verification->translation, QStringLiteral("A stor hus"));

        // The correct sentence, with English as the explanation language, must verify as correct;
        // the trailing period is not flagged.
        const auto clean = verificationOf(harness.post(
            QStringLiteral("/api/translations/verify-text"),
            { { "text", "A big house." }, { "source_language", "EN" }, { "translation_language", "English" } }, token));
        QVERIFY2(clean.has_value(), clean ? "" : qPrintable(clean.error()));
        QVERIFY(clean->isCorrect);
        QVERIFY(clean->corrections.isEmpty());
    }

    // Checks the request the chat engine builds and the cleanup of the model's reply.
    void chatEngineTranslatesThroughTheEndpoint()
    {
        FakeChatEndpoint chat;
        // Padded with spaces and a newline; the expected "Haus" shows the engine trims the reply.
        chat.content = "  Haus\n";
        DevServerHarness harness({},
                                 std::make_unique<kavel::devserver::ChatEngine>(
                                     chat.baseUrl(), QStringLiteral("test-key"), QStringLiteral("tiny-model")));
        const QString token = harness.signUp(QStringLiteral("c@example.se"), QStringLiteral("c"));
        const HttpResult result = harness.post(QStringLiteral("/api/translations/translate-word"),
                                               { { "text", "hus" },
                                                 { "context", "Ett stort hus." },
                                                 { "source_language", "SV" },
                                                 { "target_language", "DE" } },
                                               token);
        QCOMPARE(result.status, 200);
        QCOMPARE(text(result.json["translation"]["text"]), QStringLiteral("Haus"));
        // The API key travels as a bearer token in the Authorization header.
        QCOMPARE(chat.lastAuthorization, QByteArray("Bearer test-key"));
        QCOMPARE(text(chat.lastRequest["model"]), QStringLiteral("tiny-model"));
        // The second message carries only the word; the first carries the instructions.
        QCOMPARE(text(chat.lastRequest["messages"][1]["content"]), QStringLiteral("hus"));
        const QString instructions = text(chat.lastRequest["messages"][0]["content"]);
        // Language codes SV and DE must appear as full names, and the context sentence must reach
        // the model.
        QVERIFY(instructions.contains(u"Swedish") && instructions.contains(u"German")
                && instructions.contains(u"Ett stort hus."));
    }

    // Rows: a bare JSON object from the model must come back fenced and parse to the structured
    // result; an already fenced answer parses the same way; prose has no structured result and
    // must pass through untouched.
    void chatEngineVerificationIsFenced_data()
    {
        QTest::addColumn<QString>("modelAnswer");
        QTest::addColumn<std::optional<VerificationResult>>("structured");
        QTest::newRow("bare object") << QStringLiteral(
            R"({"translation":"Ett hus","corrections":[{"original":"hosue","corrected":"house","explanation":"typo"}],"natural":"A house","isCorrect":false})")
                                     << std::optional(VerificationResult {
                                            QStringLiteral("Ett hus"),
                                            { CorrectionItem { QStringLiteral("hosue"), QStringLiteral("house"),
                                                               QStringLiteral("typo") } },
                                            QStringLiteral("A house"),
                                            false });
        QTest::newRow("already fenced") << QStringLiteral(
            "```json\n{\"translation\":\"Ett hus\",\"corrections\":[],\"natural\":\"A house\",\"isCorrect\":true}\n```")
                                        << std::optional(VerificationResult {
                                               QStringLiteral("Ett hus"), {}, QStringLiteral("A house"), true });
        QTest::newRow("prose passes through")
            << QStringLiteral("Looks fine to me.") << std::optional<VerificationResult>();
    }

    void chatEngineVerificationIsFenced()
    {
        QFETCH(QString, modelAnswer);
        QFETCH(std::optional<VerificationResult>, structured);
        FakeChatEndpoint chat;
        chat.content = modelAnswer.toStdString();
        DevServerHarness harness(
            {},
            std::make_unique<kavel::devserver::ChatEngine>(chat.baseUrl(), QString(), QStringLiteral("tiny-model")));
        const QString token = harness.signUp(QStringLiteral("f@example.se"), QStringLiteral("f"));
        const HttpResult result = harness.post(
            QStringLiteral("/api/translations/verify-text"),
            { { "text", "A hosue" }, { "source_language", "EN" }, { "translation_language", "Svenska" } }, token);
        QCOMPARE(result.status, 200);
        const auto response = decodeJson<BackendVerificationResponse>(result.body);
        QVERIFY2(response.has_value(), response ? "" : qPrintable(response.error()));
        // Billing names the model the engine was built with.
        QCOMPARE(response->billing.model, QStringLiteral("tiny-model"));
        // The instructions spell out the isCorrect key, so the model is asked for that JSON shape.
        QVERIFY(text(chat.lastRequest["messages"][0]["content"]).contains(u"\"isCorrect\""));
        // Structured rows must arrive fenced and parse to the expected result; prose must equal
        // the model's answer byte for byte.
        if (structured) {
            QVERIFY(response->result.content.startsWith(QStringLiteral("```json\n")));
            const auto verification = verificationOf(result);
            QVERIFY2(verification.has_value(), verification ? "" : qPrintable(verification.error()));
            QCOMPARE(*verification, *structured);
        } else {
            QCOMPARE(response->result.content, modelAnswer);
        }
    }

    // An upstream 500 becomes a 503 with code engine_unavailable, and nothing is charged.
    void failingChatEndpointIsUnavailableAndFree()
    {
        FakeChatEndpoint chat;
        chat.status = 500;
        DevServerHarness harness(
            {},
            std::make_unique<kavel::devserver::ChatEngine>(chat.baseUrl(), QString(), QStringLiteral("tiny-model")));
        const QString token = harness.signUp(QStringLiteral("u@example.se"), QStringLiteral("u"));
        const HttpResult result
            = harness.post(QStringLiteral("/api/translations/translate-sentence"),
                           { { "text", "Ett hus" }, { "source_language", "SV" }, { "target_language", "EN" } }, token);
        QCOMPARE(result.status, 503);
        QCOMPARE(text(result.json["code"]), QStringLiteral("engine_unavailable"));
        // Usage stays at 0 micros after the failed call.
        QCOMPARE(integer(harness.get(QStringLiteral("/api/account/usage"), token).json["usage"]["used_usd_micros"]), 0);
    }
};

QTEST_GUILESS_MAIN(DevServerEnginesTest)
#include "tst_devserver_engines.moc"
