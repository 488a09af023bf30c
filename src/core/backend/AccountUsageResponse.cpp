#include "core/backend/AccountUsageResponse.h"

#include "core/backend/JsonReader.h"

namespace kavel {

AccountUsageResponse AccountUsageResponse::fromJson(const JsonReader &reader)
{
    return { User::fromJson(reader.object("user")), AccountUsageSummary::fromJson(reader.object("usage")) };
}

} // namespace kavel
