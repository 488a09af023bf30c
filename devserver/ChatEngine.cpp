/*
 * Sends translation and verification prompts to a chat-completions endpoint over HTTP and hands
 * the reply text to asynchronous callbacks. translate and verify each build a system instruction
 * and pass it, with the user's text, to complete. complete posts one JSON request. When the reply
 * finishes, it either extracts the first choice's message content or reports an error string. Each
 * callback runs on the event loop when the reply's finished signal arrives. The destructor aborts
 * any reply still pending without calling its callback.
 */
#include "devserver/ChatEngine.h"

#include "devserver/VerificationAnswer.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <nlohmann/json.hpp>

#include <chrono>

namespace kavel::devserver {

namespace {

constexpr int chatTimeoutMs = 30'000;

} // namespace

ChatEngine::ChatEngine(QUrl baseUrl, QString apiKey, QString model, QObject *parent)
    : QObject(parent)
    , m_apiKey(std::move(apiKey))
    , m_model(std::move(model))
{
    // Trailing slashes are stripped before the suffix is added, so a base path of /v1/ becomes
    // /v1/chat/completions rather than /v1//chat/completions.
    QString path = baseUrl.path();
    while (path.endsWith(u'/')) {
        path.chop(1);
    }
    baseUrl.setPath(path + QStringLiteral("/chat/completions"));
    m_endpoint = baseUrl;
}

ChatEngine::~ChatEngine()
{
    // Requests still running end without answering anyone.
    for (QNetworkReply *reply : m_network.findChildren<QNetworkReply *>()) {
        // Disconnecting first keeps the abort's finished signal from reaching the lambdas
        // connected in complete, so no callback runs.
        reply->disconnect(this);
        reply->abort();
    }
}

EngineIdentity ChatEngine::identity() const
{
    return EngineIdentity { QStringLiteral("devserver_fixed_price"), QStringLiteral("openai-compatible"), m_model };
}

void ChatEngine::complete(const QString &instructions, const QString &userText, CompletionDone done)
{
    QNetworkRequest request(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Without a key, no Authorization header is sent.
    if (!m_apiKey.isEmpty()) {
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + m_apiKey.toUtf8());
    }
    request.setTransferTimeout(chatTimeoutMs);
    // Temperature 0, a system message holding the instructions, then one user message with the
    // text.
    const nlohmann::json body {
        { "model", m_model.toStdString() },
        { "temperature", 0 },
        { "messages",
          nlohmann::json::array({ { { "role", "system" }, { "content", instructions.toStdString() } },
                                  { { "role", "user" }, { "content", userText.toStdString() } } }) },
    };
    QNetworkReply *reply = m_network.post(request, QByteArray::fromStdString(body.dump()));
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        // deleteLater lets the reply still be read below; it is freed once control returns to the
        // event loop.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An error with no HTTP status means no answer arrived, for example a refused connection
        // or the 30-second transfer timeout. An error status such as 500 falls through to the
        // status check instead.
        if (reply->error() != QNetworkReply::NoError && status == 0) {
            done(std::unexpected(QStringLiteral("Chat endpoint unreachable: ") + reply->errorString()));
            return;
        }
        if (status < 200 || status >= 300) {
            done(std::unexpected(QStringLiteral("Chat endpoint answered %1").arg(status)));
            return;
        }
        const QByteArray bytes = reply->readAll();
        // Parses without exceptions: malformed JSON becomes a discarded value that fails is_object
        // and ends in the no-content error.
        const nlohmann::json answer = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        const nlohmann::json *content = nullptr;
        // Only choices[0].message.content as a string is accepted; any other shape counts as no
        // content.
        if (answer.is_object() && answer.contains("choices") && answer["choices"].is_array()
            && !answer["choices"].empty()) {
            const auto &choice = answer["choices"][0];
            if (choice.is_object() && choice.contains("message") && choice["message"].is_object()
                && choice["message"].contains("content") && choice["message"]["content"].is_string()) {
                content = &choice["message"]["content"];
            }
        }
        if (!content) {
            done(std::unexpected(QStringLiteral("Chat endpoint gave no message content")));
            return;
        }
        done(QString::fromStdString(content->get<std::string>()));
    });
}

void ChatEngine::translate(const QString &text, const std::optional<QString> &context, const LanguageInfo &source,
                           const LanguageInfo &target, TranslationDone done)
{
    QString instructions = QStringLiteral("Translate the user's text from %1 to %2. Answer with the translation "
                                          "only, without quotes or comments.")
                               .arg(source.englishName, target.englishName);
    // A context made only of whitespace is ignored.
    if (context && !context->trimmed().isEmpty()) {
        instructions += QStringLiteral(" The text appears in this context, which is not to be translated: ") + *context;
    }
    complete(instructions, text, [done = std::move(done), code = source.code](std::expected<QString, QString> answer) {
        if (!answer) {
            done(std::unexpected(answer.error()));
            return;
        }
        // Whitespace around the answer is trimmed, and the requested source code is reported as
        // the detected language.
        done(EngineTranslation { answer->trimmed(), code });
    });
}

void ChatEngine::verify(const QString &text, const LanguageInfo &source, const QString &translationLanguage,
                        VerificationDone done)
{
    // The verification instructions come from VerificationAnswer, built from the source language's
    // English name and the requested translation language.
    complete(VerificationAnswer::instructions(source.englishName, translationLanguage), text,
             [done = std::move(done)](std::expected<QString, QString> answer) {
                 if (!answer) {
                     done(std::unexpected(answer.error()));
                     return;
                 }
                 // A malformed model answer is passed on as it is; the client shows it as plain text.
                 done(VerificationAnswer::refence(*answer).value_or(*answer));
             });
}

} // namespace kavel::devserver
