/*
 * Declares the full answer of the verification endpoint: the verifier's content, the account
 * budget the answer reports and what the call was charged, compared member by member.
 */
#pragma once

#include "core/backend/AccountUsageSummary.h"
#include "core/backend/BackendAIBilling.h"
#include "core/backend/BackendVerificationPayload.h"

#include <QString>

namespace kavel {

struct BackendVerificationResponse
{
    BackendVerificationPayload result;
    AccountUsageSummary usage;
    BackendAIBilling billing;

    static BackendVerificationResponse fromJson(const JsonReader &reader);
    friend bool operator==(const BackendVerificationResponse &, const BackendVerificationResponse &) = default;
};

} // namespace kavel
