/*
 * Reads a translation's billing object; a missing or mistyped member throws a decode error.
 */
#include "core/backend/BackendTranslationBilling.h"

#include "core/backend/JsonReader.h"

namespace kavel {

BackendTranslationBilling BackendTranslationBilling::fromJson(const JsonReader &reader)
{
    return { reader.string("metering_source"), reader.integer("charged_usd_micros") };
}

} // namespace kavel
