/*
 * Declares the concrete client behind the panel's translation interface. It keeps no state beyond
 * a reference to the usage service, which supplies the token, builds the authorised request and
 * executes it, so that service must outlive the client. All three public calls end in request
 * building there, and both translations share the private translate path.
 */
#pragma once

#include "core/backend/BackendWordTranslationClientProtocol.h"

namespace kavel {

class AccountUsageService;

// Builds authorised translation and verification requests and runs them through the usage service.
class BackendTranslationClient : public BackendWordTranslationClientProtocol
{
public:
    explicit BackendTranslationClient(AccountUsageService &accountUsageService);

    QCoro::Task<BackendResult<BackendWordTranslationResponse>>
    translateWord(QString text, std::optional<QString> context, Language sourceLanguage, Language targetLanguage,
                  std::stop_token cancellation = {}) override;
    QCoro::Task<BackendResult<BackendWordTranslationResponse>>
    translateSentence(QString text, Language sourceLanguage, Language targetLanguage,
                      std::stop_token cancellation = {}) override;
    QCoro::Task<BackendResult<BackendVerificationResponse>> verifyText(QString text, Language sourceLanguage,
                                                                       QString translationLanguage,
                                                                       std::stop_token cancellation = {}) override;

private:
    // Shared by both translation calls; path picks the endpoint, and the context may be absent.
    QCoro::Task<BackendResult<BackendWordTranslationResponse>>
    translate(QString path, QString text, std::optional<QString> context, Language sourceLanguage,
              Language targetLanguage, std::stop_token cancellation);

    AccountUsageService &m_accountUsageService;
};

} // namespace kavel
