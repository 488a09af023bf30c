#pragma once

#include "core/backend/AccountUsageSummary.h"

#include <QString>

namespace kavel {

// The 403 body of an exhausted budget; "error" is "quota_exceeded".
struct BackendQuotaExceededResponse
{
    QString error;
    QString message;
    AccountUsageSummary usage;

    static BackendQuotaExceededResponse fromJson(const JsonReader &reader);
    friend bool operator==(const BackendQuotaExceededResponse &, const BackendQuotaExceededResponse &) = default;
};

} // namespace kavel
