/*
 * Decodes the quota body; usage is read through a child reader, so its errors name "usage." paths.
 */
#include "core/backend/BackendQuotaExceededResponse.h"

#include "core/backend/JsonReader.h"

namespace kavel {

BackendQuotaExceededResponse BackendQuotaExceededResponse::fromJson(const JsonReader &reader)
{
    return { reader.string("error"), reader.string("message"), AccountUsageSummary::fromJson(reader.object("usage")) };
}

} // namespace kavel
