/*
 * Declares the answer both translation endpoints share: translated text with its detected
 * language, the account budget and the translation's cost.
 */
#pragma once

#include "core/backend/AccountUsageSummary.h"
#include "core/backend/BackendTranslationBilling.h"
#include "core/backend/BackendTranslationPayload.h"

#include <QString>

namespace kavel {

// The answer of both translation endpoints.
struct BackendWordTranslationResponse
{
    BackendTranslationPayload translation;
    // The same summary type the quota error carries.
    AccountUsageSummary usage;
    BackendTranslationBilling billing;

    static BackendWordTranslationResponse fromJson(const JsonReader &reader);
    friend bool operator==(const BackendWordTranslationResponse &, const BackendWordTranslationResponse &) = default;
};

} // namespace kavel
