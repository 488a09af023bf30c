/*
 * Declares ChatEngine, a TranslationEngine that is also a QObject, so its replies' finished
 * signals can target it. Both public operations go through complete, and the network manager owns
 * the pending replies that the destructor aborts.
 */
#pragma once

#include "devserver/TranslationEngine.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

namespace kavel::devserver {

// Engine that asks any OpenAI-compatible chat-completions endpoint.
class ChatEngine : public QObject, public TranslationEngine
{
    Q_OBJECT

public:
    ChatEngine(QUrl baseUrl, QString apiKey, QString model, QObject *parent = nullptr);
    ~ChatEngine() override;

    void translate(const QString &text, const std::optional<QString> &context, const LanguageInfo &source,
                   const LanguageInfo &target, TranslationDone done) override;
    void verify(const QString &text, const LanguageInfo &source, const QString &translationLanguage,
                VerificationDone done) override;
    EngineIdentity identity() const override;

private:
    using CompletionDone = std::function<void(std::expected<QString, QString>)>;
    // Posts one prompt; the callback receives the message text or an error description.
    void complete(const QString &instructions, const QString &userText, CompletionDone done);

    QNetworkAccessManager m_network;
    QUrl m_endpoint;
    QString m_apiKey;
    QString m_model;
};

} // namespace kavel::devserver
