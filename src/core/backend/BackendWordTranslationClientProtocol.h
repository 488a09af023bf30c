#pragma once

#include "core/backend/BackendFailure.h"
#include "core/backend/BackendVerificationResponse.h"
#include "core/backend/BackendWordTranslationResponse.h"
#include "core/settings/Language.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <stop_token>

namespace kavel {

// The translation and verification calls the panel makes.
class BackendWordTranslationClientProtocol
{
public:
    virtual ~BackendWordTranslationClientProtocol() = default;

    // Sends the context only when there is one.
    virtual QCoro::Task<BackendResult<BackendWordTranslationResponse>>
    translateWord(QString text, std::optional<QString> context, Language sourceLanguage, Language targetLanguage,
                  std::stop_token cancellation = {})
        = 0;
    // Never sends a context.
    virtual QCoro::Task<BackendResult<BackendWordTranslationResponse>>
    translateSentence(QString text, Language sourceLanguage, Language targetLanguage, std::stop_token cancellation = {})
        = 0;
    // translationLanguage is the name of the explanation language, sent as given.
    virtual QCoro::Task<BackendResult<BackendVerificationResponse>>
    verifyText(QString text, Language sourceLanguage, QString translationLanguage, std::stop_token cancellation = {})
        = 0;
};

} // namespace kavel
