#pragma once

#include "core/backend/AccountUsageSummary.h"

#include <QString>

namespace kavel {

struct BackendVerificationPayload
{
    // The verifier's answer, possibly fenced; parsed by OpenAIVerificationParser.
    QString content;

    static BackendVerificationPayload fromJson(const JsonReader &reader);
    friend bool operator==(const BackendVerificationPayload &, const BackendVerificationPayload &) = default;
};

struct BackendAIBilling
{
    QString meteringSource;
    qint64 chargedUsdMicros = 0;
    QString provider;
    QString model;

    static BackendAIBilling fromJson(const JsonReader &reader);
    friend bool operator==(const BackendAIBilling &, const BackendAIBilling &) = default;
};

struct BackendVerificationResponse
{
    BackendVerificationPayload result;
    AccountUsageSummary usage;
    BackendAIBilling billing;

    static BackendVerificationResponse fromJson(const JsonReader &reader);
    friend bool operator==(const BackendVerificationResponse &, const BackendVerificationResponse &) = default;
};

} // namespace kavel
