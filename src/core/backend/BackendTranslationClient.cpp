/*
 * Sends translation and verification calls to the backend. Each call first asks the usage service
 * for a bearer token and stops with that failure when none comes. It then builds a JSON body,
 * wraps it in an authorised POST and lets the usage service execute it and decode the typed
 * answer. Word and sentence translation share one private path that differs only in endpoint and
 * context, and cancellation tokens pass straight through to the request.
 */
#include "core/backend/BackendTranslationClient.h"

#include "core/backend/APIConfig.h"
#include "core/backend/AccountUsageService.h"
#include "core/backend/BackendTranslationRequest.h"
#include "core/backend/BackendVerificationRequest.h"

namespace kavel {

BackendTranslationClient::BackendTranslationClient(AccountUsageService &accountUsageService)
    : m_accountUsageService(accountUsageService)
{ }

// The context is forwarded unchanged; an absent one never reaches the body.
QCoro::Task<BackendResult<BackendWordTranslationResponse>>
BackendTranslationClient::translateWord(QString text, std::optional<QString> context, Language sourceLanguage,
                                        Language targetLanguage, std::stop_token cancellation)
{
    co_return co_await translate(APIConfig::translateWordPath, std::move(text), std::move(context), sourceLanguage,
                                 targetLanguage, std::move(cancellation));
}

QCoro::Task<BackendResult<BackendWordTranslationResponse>>
BackendTranslationClient::translateSentence(QString text, Language sourceLanguage, Language targetLanguage,
                                            std::stop_token cancellation)
{
    // Passing nullopt keeps "context" out of the sentence body.
    co_return co_await translate(APIConfig::translateSentencePath, std::move(text), std::nullopt, sourceLanguage,
                                 targetLanguage, std::move(cancellation));
}

QCoro::Task<BackendResult<BackendWordTranslationResponse>>
BackendTranslationClient::translate(QString path, QString text, std::optional<QString> context, Language sourceLanguage,
                                    Language targetLanguage, std::stop_token cancellation)
{
    // Fetching the token first means a failed token call builds no body and sends nothing.
    const BackendResult<QString> token = co_await m_accountUsageService.bearerToken();
    if (!token) {
        // The token failure goes back to the caller unchanged.
        co_return std::unexpected(token.error());
    }
    // Languages go out as raw codes; text and context are moved into the body, so they are not
    // used after this.
    const BackendTranslationRequest body { std::move(text), std::move(context), sourceLanguage.rawValue(),
                                           targetLanguage.rawValue() };
    co_return co_await m_accountUsageService.executeRequest<BackendWordTranslationResponse>(
        m_accountUsageService.authorizedRequest(QByteArrayLiteral("POST"), path, *token, body.toJson(),
                                                std::move(cancellation)));
}

QCoro::Task<BackendResult<BackendVerificationResponse>>
BackendTranslationClient::verifyText(QString text, Language sourceLanguage, QString translationLanguage,
                                     std::stop_token cancellation)
{
    const BackendResult<QString> token = co_await m_accountUsageService.bearerToken();
    if (!token) {
        co_return std::unexpected(token.error());
    }
    // Only the source language is turned into a code; translationLanguage is sent exactly as
    // given.
    const BackendVerificationRequest body { std::move(text), sourceLanguage.rawValue(),
                                            std::move(translationLanguage) };
    co_return co_await m_accountUsageService.executeRequest<BackendVerificationResponse>(
        m_accountUsageService.authorizedRequest(QByteArrayLiteral("POST"), APIConfig::verifyTextPath, *token,
                                                body.toJson(), std::move(cancellation)));
}

} // namespace kavel
