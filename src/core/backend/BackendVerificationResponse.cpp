#include "core/backend/BackendVerificationResponse.h"

#include "core/backend/JsonReader.h"

namespace kavel {

BackendVerificationPayload BackendVerificationPayload::fromJson(const JsonReader &reader)
{
    return { reader.string("content") };
}

BackendAIBilling BackendAIBilling::fromJson(const JsonReader &reader)
{
    return { reader.string("metering_source"), reader.integer("charged_usd_micros"), reader.string("provider"),
             reader.string("model") };
}

BackendVerificationResponse BackendVerificationResponse::fromJson(const JsonReader &reader)
{
    return {
        BackendVerificationPayload::fromJson(reader.object("result")),
        AccountUsageSummary::fromJson(reader.object("usage")),
        BackendAIBilling::fromJson(reader.object("billing")),
    };
}

} // namespace kavel
