/*
 * Drives the development backend over real HTTP through DevServerHarness and checks each answer
 * with the application's own decoders. It covers password and development-identity sign-in, token
 * revocation and expiry, translation results and their billing, refusals of malformed requests and
 * test-control bodies, persistence across a restart, and charging under concurrent load. Each test
 * slot builds its own harness, so no state carries over between tests. Each data-driven test pairs
 * a _data slot that builds rows with a slot that fetches them by column name, so names and types
 * must match on both sides.
 */
#include "DevServerHarness.h"

#include "core/account/AuthModels.h"
#include "core/backend/AccountUsageResponse.h"
#include "core/backend/BackendWordTranslationResponse.h"
#include "core/backend/JsonReader.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;
using nlohmann::json;

namespace {

// The development identity exactly as the client builds it: sorted compact claims, URL-safe
// base64 without padding.
QString developmentIdToken(const json &claims)
{
    // The token is this fixed prefix followed by the encoded claims; the refusal rows below either
    // garble the part after the prefix or drop the prefix altogether.
    return QStringLiteral("dev.developmentMock.")
        + QString::fromLatin1(QByteArray::fromStdString(claims.dump())
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Builds an /api/auth/external body whose top-level email and username repeat the claims, so a
// mismatch row can change one copy and leave the other.
json developmentIdentity(const std::string &email, const std::string &username)
{
    // The subject is the provider name, a colon and the user name; a claims set without "sub" is
    // refused as invalid provider claims.
    const json claims { { "sub", "developmentMock:" + username },
                        { "email", email },
                        { "username", username },
                        { "email_verified", true } };
    return { { "provider", "developmentMock" },
             { "idToken", developmentIdToken(claims).toStdString() },
             { "email", email },
             { "username", username } };
}

QString tokenOf(const HttpResult &result)
{
    // Yields an empty string when the reply has no token member, so callers can check isEmpty or
    // compare tokens without testing the member first.
    return result.json.contains("token") ? QString::fromStdString(result.json["token"].get<std::string>()) : QString();
}

} // namespace

class DevServerApiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void healthNamesTheServingProcess()
    {
        DevServerHarness harness;
        const HttpResult health = harness.get(QStringLiteral("/health"));
        QCOMPARE(health.status, 200);
        QCOMPARE(text(health.json["status"]), QStringLiteral("ok"));
        // The pid must equal this process's own, so the server answering on the port is the one
        // the harness runs inside the test.
        QCOMPARE(integer(health.json["pid"]), QCoreApplication::applicationPid());
    }

    void passwordAccountLifecycle()
    {
        DevServerHarness harness;
        // The mixed-case e-mail is stored lower-cased, which both the comparison below and the
        // lower-case login depend on.
        const HttpResult signup
            = harness.post(QStringLiteral("/api/auth/signup"),
                           { { "email", "Anna@Example.se" }, { "username", "anna" }, { "password", "correct horse" } });
        QCOMPARE(signup.status, 201);
        const auto signedUp = AuthResponse::fromJsonValue(signup.json, harness.clock().now());
        // The decoder's error text becomes the failure message; the ternary avoids calling error()
        // on a result that holds a value.
        QVERIFY2(signedUp.has_value(), signedUp ? "" : qPrintable(signedUp.error()));
        QCOMPARE(signedUp->user.email, QStringLiteral("anna@example.se"));

        const HttpResult wrong = harness.post(QStringLiteral("/api/auth/login"),
                                              { { "email", "anna@example.se" }, { "password", "wrong horse" } });
        QCOMPARE(wrong.status, 401);
        QVERIFY(QString::fromStdString(wrong.json["error"].get<std::string>()).contains(u"Invalid"));
        // A wrong password is answered with error text only; the code member must be absent.
        QVERIFY(!wrong.json.contains("code"));

        const HttpResult login = harness.post(QStringLiteral("/api/auth/login"),
                                              { { "email", "anna@example.se" }, { "password", "correct horse" } });
        QCOMPARE(login.status, 200);
        const QString token = tokenOf(login);
        QVERIFY(!token.isEmpty());
        // Each sign-in mints its own token, so the login token differs from the one issued at
        // signup.
        QVERIFY(token != tokenOf(signup));

        const HttpResult me = harness.get(QStringLiteral("/api/auth/me"), token);
        QCOMPARE(me.status, 200);
        const auto meDecoded = AuthenticatedUserResponse::fromJsonValue(me.json, harness.clock().now());
        QVERIFY2(meDecoded.has_value(), meDecoded ? "" : qPrintable(meDecoded.error()));
        QCOMPARE(meDecoded->user, signedUp->user);
        // A password account still reports developmentMock as its provider.
        QCOMPARE(meDecoded->authProvider, std::optional<QString>(QStringLiteral("developmentMock")));

        // Logout revokes only the bearer token it was called with.
        QCOMPARE(harness.post(QStringLiteral("/api/auth/logout"), json::object(), token).status, 200);
        const HttpResult revoked = harness.get(QStringLiteral("/api/auth/me"), token);
        QCOMPARE(revoked.status, 401);
        QCOMPARE(text(revoked.json["code"]), QStringLiteral("auth_invalid_token"));
        // Logging one token out leaves the account's other tokens alone.
        QCOMPARE(harness.get(QStringLiteral("/api/auth/me"), tokenOf(signup)).status, 200);
    }

    void signupRefusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorContains");
        QTest::addColumn<int>("details");
        QTest::newRow("taken e-mail, other case")
            << QByteArray(R"({"email":"TAKEN@example.se","username":"fresh","password":"correct horse"})") << 409
            << QStringLiteral("email") << 0;
        QTest::newRow("taken user name") << QByteArray(
            R"({"email":"fresh@example.se","username":"taken","password":"correct horse"})")
                                         << 409 << QStringLiteral("username") << 0;
        // Both faults are reported at once: details holds one entry per broken rule, two here.
        QTest::newRow("short password and bad e-mail")
            << QByteArray(R"({"email":"nobody","username":"fresh","password":"short"})") << 400
            << QStringLiteral("invalid") << 2;
        // Three details: the e-mail has the wrong type, and the username and password are missing.
        QTest::newRow("missing and mistyped members")
            << QByteArray(R"({"email":7})") << 400 << QStringLiteral("invalid") << 3;
    }

    void signupRefusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, errorContains);
        QFETCH(int, details);
        DevServerHarness harness;
        // Registers the conflicting account first; an empty token would mean the setup itself
        // failed.
        QVERIFY(!harness.signUp(QStringLiteral("taken@example.se"), QStringLiteral("taken")).isEmpty());
        // Rows are raw bytes sent unchanged, with the JSON content type set explicitly.
        const HttpResult result
            = harness.postRaw(QStringLiteral("/api/auth/signup"), body, { { "Content-Type", "application/json" } });
        QCOMPARE(result.status, status);
        // The error text is lower-cased before the substring check, so "invalid" matches whatever
        // case the server uses.
        QVERIFY2(QString::fromStdString(result.json["error"].get<std::string>()).toLower().contains(errorContains),
                 result.body.constData());
        // A missing details member counts as zero entries, which is what the conflict rows expect.
        QCOMPARE(result.json.contains("details") ? static_cast<int>(result.json["details"].size()) : 0, details);
    }

    void developmentIdentityCreatesThenReuses()
    {
        DevServerHarness harness;
        const HttpResult first = harness.post(QStringLiteral("/api/auth/external"),
                                              developmentIdentity("dev+host@kavel.local", "dev_host"));
        QCOMPARE(first.status, 200);
        const auto created = AuthResponse::fromJsonValue(first.json, harness.clock().now());
        QVERIFY2(created.has_value(), created ? "" : qPrintable(created.error()));
        QCOMPARE(created->user.username, QStringLiteral("dev_host"));
        const HttpResult again = harness.post(QStringLiteral("/api/auth/external"),
                                              developmentIdentity("dev+host@kavel.local", "dev_host"));
        QCOMPARE(again.status, 200);
        // Signing in again with the same identity returns the same user id, so the account is
        // reused rather than duplicated, yet a fresh token is issued.
        QCOMPARE(text(again.json["user"]["id"]), text(first.json["user"]["id"]));
        QVERIFY(tokenOf(again) != tokenOf(first));
        // The first token stays valid after the second sign-in and still reports developmentMock
        // as its provider.
        QCOMPARE(text(harness.get(QStringLiteral("/api/auth/me"), tokenOf(first)).json["auth"]["provider"]),
                 QStringLiteral("developmentMock"));
    }

    void developmentIdentityRefusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        const json good = developmentIdentity("dev@kavel.local", "dev");
        // Each row copies the good body and changes exactly one member, so that change alone
        // explains the refusal.
        json google = good;
        google["provider"] = "google";
        json garbled = good;
        // The claims part holds characters outside the base64url alphabet, so it cannot be
        // decoded.
        garbled["idToken"] = "dev.developmentMock.!!!";
        json notDevelopment = good;
        // A three-part token without the development prefix is not accepted as a development
        // token.
        notDevelopment["idToken"] = "eyJhbGciOi.eyJzdWIi.c2ln";
        json mismatch = good;
        // The top-level e-mail no longer matches the e-mail inside the claims.
        mismatch["email"] = "someone.else@kavel.local";
        json withoutSubject = good;
        // Claims holding only an e-mail lack the subject.
        withoutSubject["idToken"] = developmentIdToken({ { "email", "dev@kavel.local" } }).toStdString();
        // An unsupported provider gets its own code, separate from the one used for bad claims.
        QTest::newRow("other provider") << QByteArray::fromStdString(google.dump()) << 401
                                        << QStringLiteral("auth_external_identity_rejected");
        QTest::newRow("garbled claims") << QByteArray::fromStdString(garbled.dump()) << 401
                                        << QStringLiteral("auth_invalid_provider_claims");
        QTest::newRow("not a development token") << QByteArray::fromStdString(notDevelopment.dump()) << 401
                                                 << QStringLiteral("auth_invalid_provider_claims");
        QTest::newRow("e-mail differs from claims")
            << QByteArray::fromStdString(mismatch.dump()) << 401 << QStringLiteral("auth_invalid_provider_claims");
        QTest::newRow("claims without subject") << QByteArray::fromStdString(withoutSubject.dump()) << 401
                                                << QStringLiteral("auth_invalid_provider_claims");
        // Without idToken the body fails request validation and gets 400, not 401.
        QTest::newRow("idToken missing") << QByteArray(R"({"provider":"developmentMock"})") << 400
                                         << QStringLiteral("invalid_request");
    }

    void developmentIdentityRefusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        DevServerHarness harness;
        const HttpResult result
            = harness.postRaw(QStringLiteral("/api/auth/external"), body, { { "Content-Type", "application/json" } });
        QCOMPARE(result.status, status);
        // value with a default yields an empty string when the body has no code member.
        QCOMPARE(QString::fromStdString(result.json.value("code", "")), code);
    }

    void translationsDecodeWithTheClientsDecoders()
    {
        DevServerHarness harness;
        const QString token = harness.signUp(QStringLiteral("t@example.se"), QStringLiteral("t"));
        const HttpResult wordAnswer = harness.post(QStringLiteral("/api/translations/translate-word"),
                                                   { { "text", "Hus" },
                                                     { "context", "Ett stort hus." },
                                                     { "source_language", "SV" },
                                                     { "target_language", "DE" } },
                                                   token);
        QCOMPARE(wordAnswer.status, 200);
        // decodeJson parses the raw body with the client's decoder, so a field the client requires
        // but the server leaves out fails here.
        const auto word = decodeJson<BackendWordTranslationResponse>(wordAnswer.body);
        QVERIFY2(word.has_value(), word ? "" : qPrintable(word.error()));
        // Swedish to German through English; the shortest sense wins and the capital is kept.
        QCOMPARE(word->translation, (BackendTranslationPayload { QStringLiteral("Haus"), QStringLiteral("SV") }));
        // One word translation is charged exactly its configured price, and that is everything
        // this account has used so far.
        QCOMPARE(word->billing.chargedUsdMicros, harness.config().priceTranslateWordUsdMicros);
        QCOMPARE(word->usage.usedUsdMicros, harness.config().priceTranslateWordUsdMicros);
        QCOMPARE(word->usage.monthlyAllowanceUsdMicros, harness.config().allowanceUsdMicros);

        const HttpResult sentenceAnswer = harness.post(
            QStringLiteral("/api/translations/translate-sentence"),
            { { "text", "Stort hus och okänt ord!" }, { "source_language", "SV" }, { "target_language", "DE" } },
            token);
        QCOMPARE(sentenceAnswer.status, 200);
        const auto sentence = decodeJson<BackendWordTranslationResponse>(sentenceAnswer.body);
        QVERIFY2(sentence.has_value(), sentence ? "" : qPrintable(sentence.error()));
        // Known words are translated with the leading capital kept, while the unknown words and
        // the punctuation pass through as written.
        QCOMPARE(sentence->translation.text, QStringLiteral("Groß Haus und okänt ord!"));
        QCOMPARE(sentence->billing.chargedUsdMicros, harness.config().priceTranslateSentenceUsdMicros);
        // Usage accumulates: word price plus sentence price after these two calls.
        QCOMPARE(sentence->usage.usedUsdMicros,
                 harness.config().priceTranslateWordUsdMicros + harness.config().priceTranslateSentenceUsdMicros);

        // A sentence's capital first letter does not make "A" the musical note.
        const HttpResult article
            = harness.post(QStringLiteral("/api/translations/translate-sentence"),
                           { { "text", "A house" }, { "source_language", "EN" }, { "target_language", "DE" } }, token);
        QCOMPARE(text(article.json["translation"]["text"]), QStringLiteral("Ein Haus"));

        const HttpResult phrase
            = harness.post(QStringLiteral("/api/translations/translate-word"),
                           { { "text", "glass" }, { "source_language", "SV" }, { "target_language", "DE" } }, token);
        QCOMPARE(text(phrase.json["translation"]["text"]), QStringLiteral("Eis"));

        const HttpResult usageAnswer = harness.get(QStringLiteral("/api/account/usage"), token);
        QCOMPARE(usageAnswer.status, 200);
        const auto usage = decodeJson<AccountUsageResponse>(usageAnswer.body, harness.clock().now());
        QVERIFY2(usage.has_value(), usage ? "" : qPrintable(usage.error()));
        QCOMPARE(usage->user.email, QStringLiteral("t@example.se"));
        // The usage endpoint's total must equal the figure in the last translation's reply, which
        // covers four charges by now: word, sentence, article sentence and phrase word.
        QCOMPARE(usage->usage.usedUsdMicros, integer(phrase.json["usage"]["used_usd_micros"]));
        QCOMPARE(usage->usage.windowDays, 30);
        QVERIFY(!usage->usage.isHardBlocked);
    }

    void badInputGetsAClearAnswer_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("authorized");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        const QString word = QStringLiteral("/api/translations/translate-word");
        // The body is cut off after a comma, so it fails parsing and gets invalid_json rather than
        // invalid_request.
        QTest::newRow("malformed JSON") << QByteArray("POST") << word << QByteArray(R"({"text": "hus",)") << true << 400
                                        << QStringLiteral("invalid_json");
        // Valid JSON that is not an object is a validation error.
        QTest::newRow("array body") << QByteArray("POST") << word << QByteArray("[1,2]") << true << 400
                                    << QStringLiteral("invalid_request");
        QTest::newRow("wrong types") << QByteArray(
            "POST") << word << QByteArray(R"({"text":5,"source_language":"SV","target_language":"EN","context":[]})")
                                     << true << 400 << QStringLiteral("invalid_request");
        QTest::newRow("missing members") << QByteArray("POST") << word << QByteArray(R"({"text":"hus"})") << true << 400
                                         << QStringLiteral("invalid_request");
        // Language codes are matched with their case, so lower-case sv is refused.
        QTest::newRow("unknown language")
            << QByteArray("POST") << word
            << QByteArray(R"({"text":"hus","source_language":"sv","target_language":"EN"})") << true << 400
            << QStringLiteral("invalid_request");
        // Text made only of spaces counts as blank.
        QTest::newRow("blank text") << QByteArray("POST") << QStringLiteral("/api/translations/verify-text")
                                    << QByteArray(
                                           R"({"text":"  ","source_language":"EN","translation_language":"English"})")
                                    << true << 400 << QStringLiteral("invalid_request");
        // One row for an unknown language name and one for an empty name; addRow formats each
        // row's name from the value.
        for (const char *language : { "Klingon", "" }) {
            QTest::addRow("translation language \"%s\"", language)
                << QByteArray("POST") << QStringLiteral("/api/translations/verify-text")
                << QByteArray::fromStdString(
                       json { { "text", "A house" }, { "source_language", "EN" }, { "translation_language", language } }
                           .dump())
                << true << 400 << QStringLiteral("invalid_request");
        }
        // The only row sent without a bearer token, so the missing token is what gets refused.
        QTest::newRow("no bearer") << QByteArray("GET") << QStringLiteral("/api/account/usage") << QByteArray() << false
                                   << 401 << QStringLiteral("auth_missing_bearer_token");
        QTest::newRow("unknown path") << QByteArray("GET") << QStringLiteral("/api/nothing-here") << QByteArray()
                                      << true << 404 << QStringLiteral("not_found");
        // A known path called with the wrong method gets 405, not 404.
        QTest::newRow("wrong method") << QByteArray("GET") << word << QByteArray() << true << 405
                                      << QStringLiteral("method_not_allowed");
        // A body of 20 × 1024 × 1024 = 20,971,520 bytes gets payload_too_large. It is not JSON
        // either, yet the size answer wins over the parse error.
        QTest::newRow("20 MB body") << QByteArray("POST") << word << QByteArray(20 * 1024 * 1024, 'x') << true << 413
                                    << QStringLiteral("payload_too_large");
    }

    void badInputGetsAClearAnswer()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, authorized);
        QFETCH(int, status);
        QFETCH(QString, code);
        DevServerHarness harness;
        // The account is created even for unauthorized rows because the usage check at the end
        // needs a token.
        const QString token = harness.signUp(QStringLiteral("b@example.se"), QStringLiteral("b"));
        QList<QPair<QByteArray, QByteArray>> headers { { "Content-Type", "application/json" } };
        if (authorized) {
            headers.append({ "Authorization", "Bearer " + token.toLatin1() });
        }
        // httpCall sends on the harness's network manager with any method and header set the row
        // asks for.
        const HttpResult result = httpCall(harness.network, method, harness.url(path), body, headers);
        QCOMPARE(result.status, status);
        QCOMPARE(QString::fromStdString(result.json.value("code", "")), code);
        // Every refusal must carry an error string, whatever its code.
        QVERIFY(result.json["error"].is_string());
        // Only validation refusals are required to list details.
        if (status == 400 && code == u"invalid_request") {
            QVERIFY(!result.json["details"].empty());
        }
        // Nothing was charged and the server keeps serving.
        const HttpResult usage = harness.get(QStringLiteral("/api/account/usage"), token);
        QCOMPARE(usage.status, 200);
        // Used stays zero after every row, so none of these refusals is billed.
        QCOMPARE(integer(usage.json["usage"]["used_usd_micros"]), 0);
    }

    void mistypedTestControlsAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        const QString hooks = QStringLiteral("/test/hooks");
        QTest::newRow("times a string") << hooks << QByteArray(R"({"path":"/api/auth/me","times":"a"})");
        // times must be a positive count; zero is refused.
        QTest::newRow("times zero") << hooks << QByteArray(R"({"path":"/api/auth/me","times":0})");
        QTest::newRow("status a string") << hooks << QByteArray(R"({"path":"/api/auth/me","status":"500"})");
        // A status of 1000 lies outside the range the server accepts.
        QTest::newRow("status out of range") << hooks << QByteArray(R"({"path":"/api/auth/me","status":1000})");
        QTest::newRow("delay an array") << hooks << QByteArray(R"({"path":"/api/auth/me","delay_ms":[]})");
        // delay_ms must be a whole number of milliseconds.
        QTest::newRow("delay a fraction") << hooks << QByteArray(R"({"path":"/api/auth/me","delay_ms":1.5})");
        QTest::newRow("drop a number") << hooks << QByteArray(R"({"path":"/api/auth/me","drop":1})");
        const QString clock = QStringLiteral("/test/clock");
        QTest::newRow("advance huge") << clock << QByteArray(R"({"advance_seconds":1e30})");
        // -4,000,000,000 seconds is about 127 years back, beyond the century the row name refers
        // to.
        QTest::newRow("advance over a century") << clock << QByteArray(R"({"advance_seconds":-4000000000})");
        QTest::newRow("advance a string") << clock << QByteArray(R"({"advance_seconds":"60"})");
        QTest::newRow("now a number") << clock << QByteArray(R"({"now":5})");
    }

    void mistypedTestControlsAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // Enabling testHooks means the 400 answers below come from validating the bodies.
        DevServerHarness harness([](kavel::devserver::DevServerConfig &config) { config.testHooks = true; });
        const QDateTime before = harness.clock().now();
        const HttpResult result = harness.postRaw(path, body, { { "Content-Type", "application/json" } });
        QCOMPARE(result.status, 400);
        QCOMPARE(QString::fromStdString(result.json.value("code", "")), QStringLiteral("invalid_request"));
        QVERIFY(!result.json["details"].empty());
        // A refused clock body must leave the server clock exactly where it was.
        QCOMPARE(harness.clock().now(), before);
        // No hook was installed and the server keeps serving.
        QCOMPARE(harness.get(QStringLiteral("/api/auth/me")).status, 401);
    }

    void expiredTokenIsReportedAsExpired()
    {
        DevServerHarness harness(
            [](kavel::devserver::DevServerConfig &config) { config.apiTokenLifetimeSeconds = 60; });
        const QString token = harness.signUp(QStringLiteral("e@example.se"), QStringLiteral("e"));
        // advance takes milliseconds: 59'000 is 59 seconds.
        harness.clock().advance(59'000);
        QCOMPARE(harness.get(QStringLiteral("/api/auth/me"), token).status, 200);
        harness.clock().advance(1'000);
        const HttpResult expired = harness.get(QStringLiteral("/api/auth/me"), token);
        QCOMPARE(expired.status, 401);
        // Expiry has its own code, distinct from the auth_invalid_token given for a revoked token.
        QCOMPARE(text(expired.json["code"]), QStringLiteral("auth_session_expired"));
    }

    void restartKeepsUsersTokensAndUsage()
    {
        DevServerHarness harness;
        const QString token = harness.signUp(QStringLiteral("r@example.se"), QStringLiteral("r"));
        QCOMPARE(harness
                     .post(QStringLiteral("/api/translations/translate-word"),
                           { { "text", "hus" }, { "source_language", "SV" }, { "target_language", "EN" } }, token)
                     .status,
                 200);
        // After the restart the token, the account, the usage total and the password login must
        // all still work.
        harness.restart();
        const HttpResult usage = harness.get(QStringLiteral("/api/account/usage"), token);
        QCOMPARE(usage.status, 200);
        QCOMPARE(text(usage.json["user"]["email"]), QStringLiteral("r@example.se"));
        QCOMPARE(integer(usage.json["usage"]["used_usd_micros"]), harness.config().priceTranslateWordUsdMicros);
        QCOMPARE(harness
                     .post(QStringLiteral("/api/auth/login"),
                           { { "email", "r@example.se" }, { "password", "correct horse" } })
                     .status,
                 200);
    }

    void concurrentClientsAreChargedExactlyOnceEach()
    {
        // 16 clients × 8 requests = 128 charges, so the final total must be 128 times the word
        // price; a lost or doubled charge changes it.
        constexpr int clients = 16;
        constexpr int requestsPerClient = 8;
        DevServerHarness harness;
        const QString token = harness.signUp(QStringLiteral("c@example.se"), QStringLiteral("c"));
        std::vector<std::unique_ptr<QNetworkAccessManager>> networks;
        QList<QNetworkReply *> replies;
        const QByteArray body = R"({"text":"hus","source_language":"SV","target_language":"EN"})";
        for (int client = 0; client < clients; ++client) {
            // Each client gets its own network manager, so the requests do not all share one
            // manager's connections.
            networks.push_back(std::make_unique<QNetworkAccessManager>());
            for (int i = 0; i < requestsPerClient; ++i) {
                QNetworkRequest request(harness.url(QStringLiteral("/api/translations/translate-word")));
                request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
                request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
                // Every request is started before any is awaited, so all of them are in flight
                // together.
                replies.append(networks.back()->post(request, body));
            }
        }
        for (QNetworkReply *reply : std::as_const(replies)) {
            // A reply can finish before a spy exists, so the finished signal is only awaited when
            // it has not already fired.
            if (!reply->isFinished()) {
                QSignalSpy finished(reply, &QNetworkReply::finished);
                QVERIFY(finished.wait(20'000));
            }
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        }
        // The replies are deleted here, while the managers in networks that issued them are still
        // alive.
        qDeleteAll(replies);
        const HttpResult usage = harness.get(QStringLiteral("/api/account/usage"), token);
        QCOMPARE(integer(usage.json["usage"]["used_usd_micros"]),
                 clients * requestsPerClient * harness.config().priceTranslateWordUsdMicros);
    }
};

QTEST_GUILESS_MAIN(DevServerApiTest)
#include "tst_devserver_api.moc"
