/*
 * Reads the billing object of a verification answer: metering source, charged micros, provider and
 * model, each required.
 */
#include "core/backend/BackendAIBilling.h"

#include "core/backend/JsonReader.h"

namespace kavel {

BackendAIBilling BackendAIBilling::fromJson(const JsonReader &reader)
{
    return { reader.string("metering_source"), reader.integer("charged_usd_micros"), reader.string("provider"),
             reader.string("model") };
}

} // namespace kavel
