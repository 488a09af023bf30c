#pragma once

#include "core/backend/AccountUsageSummary.h"

#include <QString>

namespace kavel {

struct BackendTranslationPayload
{
    QString text;
    QString detectedSourceLanguage;

    static BackendTranslationPayload fromJson(const JsonReader &reader);
    friend bool operator==(const BackendTranslationPayload &, const BackendTranslationPayload &) = default;
};

struct BackendTranslationBilling
{
    QString meteringSource;
    qint64 chargedUsdMicros = 0;

    static BackendTranslationBilling fromJson(const JsonReader &reader);
    friend bool operator==(const BackendTranslationBilling &, const BackendTranslationBilling &) = default;
};

// The answer of both translation endpoints.
struct BackendWordTranslationResponse
{
    BackendTranslationPayload translation;
    AccountUsageSummary usage;
    BackendTranslationBilling billing;

    static BackendWordTranslationResponse fromJson(const JsonReader &reader);
    friend bool operator==(const BackendWordTranslationResponse &, const BackendWordTranslationResponse &) = default;
};

} // namespace kavel
