#include "core/backend/BackendWordTranslationResponse.h"

#include "core/backend/JsonReader.h"

namespace kavel {

BackendTranslationPayload BackendTranslationPayload::fromJson(const JsonReader &reader)
{
    return { reader.string("text"), reader.string("detected_source_language") };
}

BackendTranslationBilling BackendTranslationBilling::fromJson(const JsonReader &reader)
{
    return { reader.string("metering_source"), reader.integer("charged_usd_micros") };
}

BackendWordTranslationResponse BackendWordTranslationResponse::fromJson(const JsonReader &reader)
{
    return {
        BackendTranslationPayload::fromJson(reader.object("translation")),
        AccountUsageSummary::fromJson(reader.object("usage")),
        BackendTranslationBilling::fromJson(reader.object("billing")),
    };
}

} // namespace kavel
