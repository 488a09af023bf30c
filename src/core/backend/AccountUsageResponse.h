/*
 * Holds the signed-in user and usage summary of one usage answer, decodable from JSON and
 * comparable member by member.
 */
#pragma once

#include "core/account/User.h"
#include "core/backend/AccountUsageSummary.h"

namespace kavel {

// The answer of "/account/usage".
struct AccountUsageResponse
{
    User user;
    AccountUsageSummary usage;

    static AccountUsageResponse fromJson(const JsonReader &reader);
    friend bool operator==(const AccountUsageResponse &, const AccountUsageResponse &) = default;
};

} // namespace kavel
