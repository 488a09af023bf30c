/*
 * Decodes the account's usage budget from a JSON object and turns its consumed percentage into a
 * progress fraction; every member but the next-available date is required.
 */
#include "core/backend/AccountUsageSummary.h"

#include "core/backend/JsonReader.h"

#include <algorithm>

namespace kavel {

// Dividing by 100 before clamping means 150 percent gives 1.0 and a negative percentage gives 0.
double AccountUsageSummary::progressValue() const
{
    // NaN cannot arrive from JSON, so clamping covers every value.
    return std::clamp(percentConsumed / 100.0, 0.0, 1.0);
}

AccountUsageSummary AccountUsageSummary::fromJson(const JsonReader &reader)
{
    return AccountUsageSummary {
        .windowDays = reader.integer("window_days"),
        .monthlyAllowanceUsdMicros = reader.integer("monthly_allowance_usd_micros"),
        .usedUsdMicros = reader.integer("used_usd_micros"),
        .remainingUsdMicros = reader.integer("remaining_usd_micros"),
        .percentConsumed = reader.number("percent_consumed"),
        .isHardBlocked = reader.boolean("is_hard_blocked"),
        .nextAvailableAt = reader.optionalDate("next_available_at"),
    };
}

} // namespace kavel
