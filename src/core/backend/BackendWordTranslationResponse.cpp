/*
 * Decodes a translation answer from three child objects, so a decode error names the nested path,
 * such as "usage.used_usd_micros".
 */
#include "core/backend/BackendWordTranslationResponse.h"

#include "core/backend/JsonReader.h"

namespace kavel {

BackendWordTranslationResponse BackendWordTranslationResponse::fromJson(const JsonReader &reader)
{
    return {
        BackendTranslationPayload::fromJson(reader.object("translation")),
        AccountUsageSummary::fromJson(reader.object("usage")),
        BackendTranslationBilling::fromJson(reader.object("billing")),
    };
}

} // namespace kavel
