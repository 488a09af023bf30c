/*
 * Decodes a verification answer from its result, usage and billing objects; a missing or
 * non-object member throws, naming its path.
 */
#include "core/backend/BackendVerificationResponse.h"

#include "core/backend/JsonReader.h"

namespace kavel {

BackendVerificationResponse BackendVerificationResponse::fromJson(const JsonReader &reader)
{
    return {
        BackendVerificationPayload::fromJson(reader.object("result")),
        AccountUsageSummary::fromJson(reader.object("usage")),
        BackendAIBilling::fromJson(reader.object("billing")),
    };
}

} // namespace kavel
