/*
 * Drives BackendTranslationClient through a real AccountUsageService that is wired to fake
 * transport, token, scheduler and randomness. It checks the exact HTTP request each call produces
 * and how each reply becomes a result. Each test queues a canned reply on the fake transport and
 * starts a client call. finish then runs the call to completion by advancing fake time, and the
 * test inspects the recorded requests. Sent bodies are compared after a parse-and-dump round trip,
 * so member order does not matter. The fixture objects live across test functions, so init resets
 * recorded traffic and the token before each one.
 */
#include "BackendBodies.h"
#include "FakeBearerTokenProvider.h"
#include "FakeHttpTransport.h"
#include "FakeRandom.h"
#include "FakeScheduler.h"
#include "TaskProbe.h"

#include "core/backend/APIConfig.h"
#include "core/backend/AccountUsageService.h"
#include "core/backend/BackendTranslationClient.h"

#include <QTest>

using namespace kavel;
using namespace kavel::testing;
using namespace std::chrono_literals;

class BackendTranslationClientTest : public QObject
{
    Q_OBJECT

private:
    // The transport and the service are built from the members above them, and members are
    // constructed in declaration order, so this order must be kept.
    FakeScheduler m_scheduler;
    FakeHttpTransport m_transport { &m_scheduler };
    FakeBearerTokenProvider m_tokens;
    FakeRandom m_random;
    AccountUsageService m_service { m_transport, m_tokens, m_scheduler, m_random };
    BackendTranslationClient m_client { m_service };

    template<typename T> T finish(QCoro::Task<T> task)
    {
        TaskProbe probe(std::move(task));
        // The probe starts the task, and advancing fake time lets whatever the service scheduled
        // on the fake scheduler run, all inside this one synchronous call.
        m_scheduler.advance(60s);
        if (!probe.isReady()) {
            // qFatal aborts the whole test binary, not just this function, so a hung call cannot
            // pass as an ordinary failed comparison.
            qFatal("the call did not finish");
        }
        return probe.result();
    }

    // The body with its members in one order, for comparing.
    static QString sentBody(const HttpRequest &request)
    {
        return QString::fromStdString(nlohmann::json::parse(request.body.toStdString()).dump());
    }
    // Dumping gives the same sorted member order as sentBody, because nlohmann::json keeps objects
    // in a sorted map by default, so the two strings match whenever the members and values match.
    static QString canonical(const nlohmann::json &json) { return QString::fromStdString(json.dump()); }

    void verifyPostHeaders(const HttpRequest &request, const QString &path)
    {
        QCOMPARE(request.method, QByteArrayLiteral("POST"));
        QCOMPARE(request.url.toString(), APIConfig::baseURL() + path);
        // Headers are compared as an ordered list, so an extra header, a missing one or a change
        // in their order all fail.
        QCOMPARE(request.headers,
                 (QList<QPair<QByteArray, QByteArray>> { { "Content-Type", "application/json" },
                                                         { "Authorization", "Bearer token-1" } }));
    }

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init before every test function, and the fixture outlives each function,
        // so the replies and requests left by the previous test must be cleared here.
        m_transport.requests.clear();
        m_transport.replies.clear();
        // Restores the token because everyCallNeedsASession removes it.
        m_tokens.answer = std::optional<QString>(QStringLiteral("token-1"));
    }

    void wordTranslationSendsContextOnlyWhenKnown_data()
    {
        QTest::addColumn<std::optional<QString>>("context");
        QTest::addColumn<QString>("expected");
        // A context of several sentences with mixed punctuation must appear in the body unchanged.
        const QString context = QStringLiteral("First sentence. Second one! And the third?");
        QTest::newRow("with context") << std::optional<QString>(context)
                                      << canonical({ { "text", "house" },
                                                     { "context", context.toStdString() },
                                                     { "source_language", "EN" },
                                                     { "target_language", "SV" } });
        // With no context the body must lack the member entirely, not carry null or an empty
        // string.
        QTest::newRow("without context") << std::optional<QString>()
                                         << canonical({ { "text", "house" },
                                                        { "source_language", "EN" },
                                                        { "target_language", "SV" } });
    }

    void wordTranslationSendsContextOnlyWhenKnown()
    {
        QFETCH(std::optional<QString>, context);
        QFETCH(QString, expected);
        m_transport.respond(200, translationBody());

        const auto result
            = finish(m_client.translateWord(QStringLiteral("house"), context, Language::english, Language::swedish));

        // The expected reply values come from translationBody, and the body check below also pins
        // English and Swedish as the codes EN and SV.
        QVERIFY(result.has_value());
        QCOMPARE(result->translation.text, QStringLiteral("hus"));
        QCOMPARE(result->billing.chargedUsdMicros, 1200);
        QCOMPARE(m_transport.requests.size(), 1);
        verifyPostHeaders(m_transport.requests.first(), QStringLiteral("/translations/translate-word"));
        QCOMPARE(sentBody(m_transport.requests.first()), expected);
    }

    void sentenceTranslationNeverSendsContext()
    {
        m_transport.respond(200, translationBody());
        const auto result = finish(
            m_client.translateSentence(QStringLiteral("The house is red."), Language::english, Language::german));

        QVERIFY(result.has_value());
        verifyPostHeaders(m_transport.requests.first(), QStringLiteral("/translations/translate-sentence"));
        // Only three members are expected, because translateSentence takes no context; German goes
        // out as DE.
        QCOMPARE(
            sentBody(m_transport.requests.first()),
            canonical({ { "text", "The house is red." }, { "source_language", "EN" }, { "target_language", "DE" } }));
    }

    void verificationPassesExplanationLanguageVerbatim()
    {
        // The result content is itself a JSON string nested in the reply, and it is expected back
        // as the text {} rather than parsed.
        m_transport.respond(200,
                            QByteArrayLiteral(R"({"result":{"content":"{}"},"usage":)") + usageJson()
                                + R"(,"billing":{"metering_source":"tokens","charged_usd_micros":7,)"
                                  R"("provider":"openai","model":"m"}})");
        const auto result = finish(
            m_client.verifyText(QStringLiteral("I has a cat"), Language::english, QStringLiteral("Português")));

        QVERIFY(result.has_value());
        QCOMPARE(result->result.content, QStringLiteral("{}"));
        QCOMPARE(result->billing.model, QStringLiteral("m"));
        verifyPostHeaders(m_transport.requests.first(), QStringLiteral("/translations/verify-text"));
        // The explanation language is free text with a non-ASCII letter and must arrive unchanged
        // under translation_language, while the source language is still turned into its code.
        QCOMPARE(
            sentBody(m_transport.requests.first()),
            canonical(
                { { "text", "I has a cat" }, { "source_language", "EN" }, { "translation_language", "Português" } }));
    }

    void everyCallNeedsASession()
    {
        // With no token, each of the three calls must fail as notAuthenticated, and the empty
        // request list shows that none reached the transport.
        m_tokens.answer = std::optional<QString>();
        const QList<BackendFailure> failures {
            finish(m_client.translateWord(QStringLiteral("a"), std::nullopt, Language::english, Language::swedish))
                .error(),
            finish(m_client.translateSentence(QStringLiteral("a b"), Language::english, Language::swedish)).error(),
            finish(m_client.verifyText(QStringLiteral("a"), Language::english, QStringLiteral("English"))).error(),
        };
        for (const BackendFailure &failure : failures) {
            QCOMPARE(failure.error(), AccountUsageServiceError::notAuthenticated());
        }
        QVERIFY(m_transport.requests.isEmpty());
    }

    void quotaAnswerIsAFailureCarryingTheBudget()
    {
        // A 403 carrying the quota body must come back as a quotaExceeded failure with the usage
        // summary decoded into it.
        m_transport.respond(403, quotaBody());
        const auto result = finish(
            m_client.translateWord(QStringLiteral("house"), std::nullopt, Language::english, Language::swedish));

        QVERIFY(!result.has_value());
        QCOMPARE(result.error().error().kind(), AccountUsageServiceError::Kind::quotaExceeded);
        QVERIFY(result.error().error().usage().isHardBlocked);
        QCOMPARE(result.error().error().usage().nextAvailableAt,
                 QDateTime(QDate(2025, 3, 1), QTime(10, 15, 30), Qt::UTC));
        // Exactly one request shows the client made no further attempt after the quota answer.
        QCOMPARE(m_transport.requests.size(), 1);
    }
};

QTEST_GUILESS_MAIN(BackendTranslationClientTest)
#include "tst_BackendTranslationClient.moc"
