/*
 * Decodes the usage answer, throwing JsonDecodeError with the user decoder's message when the user
 * fails to decode, and reads the usage object alongside.
 */
#include "core/backend/AccountUsageResponse.h"

#include "core/backend/JsonReader.h"

namespace kavel {

AccountUsageResponse AccountUsageResponse::fromJson(const JsonReader &reader)
{
    std::expected<User, QString> user = User::fromJsonValue(reader.member("user"), reader.decodingTime());
    if (!user) {
        throw JsonDecodeError { user.error() };
    }
    return { std::move(*user), AccountUsageSummary::fromJson(reader.object("usage")) };
}

} // namespace kavel
