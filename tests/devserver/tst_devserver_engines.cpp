#include "DevServerHarness.h"
#include "WireShape.h"

#include "devserver/ChatEngine.h"
#include "devserver/DictdDictionary.h"
#include "devserver/DictionaryEngine.h"

#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTest>

using namespace kavel::testing;
using kavel::devserver::DictionaryEngine;
using nlohmann::json;

namespace {

// What the client does with a verification answer before decoding it.
json unfence(const QString &content)
{
    QString stripped = content.trimmed();
    stripped.remove(QStringLiteral("```json"));
    stripped.remove(QStringLiteral("```"));
    return json::parse(stripped.trimmed().toStdString(), nullptr, false);
}

QString verificationProblem(const json &result)
{
    QString problem = wireProblem(result,
                                  { { "translation", Wire::string },
                                    { "corrections", Wire::array },
                                    { "natural", Wire::string },
                                    { "isCorrect", Wire::boolean } });
    for (const json &item : result.value("corrections", json::array())) {
        if (problem.isEmpty()) {
            problem = wireProblem(
                item, { { "original", Wire::string }, { "corrected", Wire::string }, { "explanation", Wire::string } });
        }
    }
    return problem;
}

// A local stand-in for an OpenAI-compatible chat-completions API.
class FakeChatEndpoint
{
public:
    FakeChatEndpoint()
    {
        m_server.route(QStringLiteral("/v1/chat/completions"), [this](const QHttpServerRequest &request) {
            lastRequest = json::parse(request.body().toStdString(), nullptr, false);
            lastAuthorization = request.value("Authorization");
            if (status != 200) {
                return QHttpServerResponse(QByteArrayLiteral("application/json"), QByteArrayLiteral("{}"),
                                           static_cast<QHttpServerResponse::StatusCode>(status));
            }
            const json answer { { "id", "chatcmpl-1" },
                                { "object", "chat.completion" },
                                { "choices",
                                  json::array({ { { "index", 0 },
                                                  { "message", { { "role", "assistant" }, { "content", content } } },
                                                  { "finish_reason", "stop" } } }) } };
            return QHttpServerResponse(QByteArrayLiteral("application/json"), QByteArray::fromStdString(answer.dump()));
        });
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/v1/").arg(m_port)); }

    std::string content;
    int status = 200;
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
    void readsTheInstalledFreeDictDictionaries()
    {
        // The packaged files are dictzip-compressed; a look-up inflates only the chunks it needs.
        const QString base = QStringLiteral("/usr/share/dictd/freedict-swe-eng");
        QVERIFY2(QFileInfo::exists(base + QStringLiteral(".dict.dz")), "dict-freedict-swe-eng is not installed");
        auto dictionary = kavel::devserver::DictdDictionary::open(base);
        QVERIFY(dictionary.has_value());
        QVERIFY((*dictionary)->headwordCount() > 1000);
        const auto entries = (*dictionary)->entries(QStringLiteral("Hus"));
        QVERIFY(!entries.isEmpty());
        QCOMPARE(DictionaryEngine::firstTranslation(entries.constFirst().text), QStringLiteral("house"));
        QVERIFY((*dictionary)->entries(QStringLiteral("qqqxxy")).isEmpty());
    }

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

    void offlineVerificationReportsSpelling()
    {
        DevServerHarness harness;
        const QString token = harness.signUp(QStringLiteral("v@example.se"), QStringLiteral("v"));
        const HttpResult result = harness.post(
            QStringLiteral("/api/translations/verify-text"),
            { { "text", "A big hosue" }, { "source_language", "EN" }, { "translation_language", "Svenska" } }, token);
        QCOMPARE(result.status, 200);
        QCOMPARE(wireProblem(result.json,
                             { { "result", Wire::object }, { "usage", Wire::object }, { "billing", Wire::object } }),
                 QString());
        QCOMPARE(wireProblem(result.json["billing"],
                             { { "metering_source", Wire::string },
                               { "charged_usd_micros", Wire::integer },
                               { "provider", Wire::string },
                               { "model", Wire::string } }),
                 QString());
        const QString content = text(result.json["result"]["content"]);
        QVERIFY(content.startsWith(QStringLiteral("```json\n")));
        QVERIFY(content.endsWith(QStringLiteral("\n```")));
        const json verification = unfence(content);
        QCOMPARE(verificationProblem(verification), QString());
        QCOMPARE(text(verification["isCorrect"]), QStringLiteral("false"));
        QCOMPARE(verification["corrections"].size(), std::size_t(1));
        QCOMPARE(text(verification["corrections"][0]["original"]), QStringLiteral("hosue"));
        QCOMPARE(text(verification["corrections"][0]["corrected"]), QStringLiteral("house"));
        QVERIFY(text(verification["corrections"][0]["explanation"]).contains(u"hosue"));
        QCOMPARE(text(verification["natural"]), QStringLiteral("A big house"));
        // Explanations go into the named language: English to Swedish through the fixture dictionary.
        QCOMPARE(text(verification["translation"]), QStringLiteral("A stor hus"));

        const HttpResult clean = harness.post(
            QStringLiteral("/api/translations/verify-text"),
            { { "text", "A big house." }, { "source_language", "EN" }, { "translation_language", "English" } }, token);
        const json cleanVerification = unfence(text(clean.json["result"]["content"]));
        QCOMPARE(text(cleanVerification["isCorrect"]), QStringLiteral("true"));
        QVERIFY(cleanVerification["corrections"].empty());
    }

    void chatEngineTranslatesThroughTheEndpoint()
    {
        FakeChatEndpoint chat;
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
        QCOMPARE(chat.lastAuthorization, QByteArray("Bearer test-key"));
        QCOMPARE(text(chat.lastRequest["model"]), QStringLiteral("tiny-model"));
        QCOMPARE(text(chat.lastRequest["messages"][1]["content"]), QStringLiteral("hus"));
        const QString instructions = text(chat.lastRequest["messages"][0]["content"]);
        QVERIFY(instructions.contains(u"Swedish") && instructions.contains(u"German")
                && instructions.contains(u"Ett stort hus."));
    }

    void chatEngineVerificationIsFenced_data()
    {
        QTest::addColumn<QString>("modelAnswer");
        QTest::addColumn<bool>("structured");
        QTest::newRow("bare object") << QStringLiteral(
            R"({"translation":"Ett hus","corrections":[{"original":"hosue","corrected":"house","explanation":"typo"}],"natural":"A house","isCorrect":false})")
                                     << true;
        QTest::newRow("already fenced") << QStringLiteral(
            "```json\n{\"translation\":\"Ett hus\",\"corrections\":[],\"natural\":\"A house\",\"isCorrect\":true}\n```")
                                        << true;
        QTest::newRow("prose passes through") << QStringLiteral("Looks fine to me.") << false;
    }

    void chatEngineVerificationIsFenced()
    {
        QFETCH(QString, modelAnswer);
        QFETCH(bool, structured);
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
        QCOMPARE(text(result.json["billing"]["model"]), QStringLiteral("tiny-model"));
        QVERIFY(text(chat.lastRequest["messages"][0]["content"]).contains(u"\"isCorrect\""));
        const QString content = text(result.json["result"]["content"]);
        if (structured) {
            QVERIFY(content.startsWith(QStringLiteral("```json\n")));
            QCOMPARE(verificationProblem(unfence(content)), QString());
        } else {
            QCOMPARE(content, modelAnswer);
        }
    }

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
        QCOMPARE(integer(harness.get(QStringLiteral("/api/account/usage"), token).json["usage"]["used_usd_micros"]), 0);
    }
};

QTEST_GUILESS_MAIN(DevServerEnginesTest)
#include "tst_devserver_engines.moc"
