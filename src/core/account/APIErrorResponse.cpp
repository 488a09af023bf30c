/*
 * Converts an API error body between JSON and the response struct: "error" is required, "code" is
 * optional and "details" is an optional list of strings. Decoding stops at the first malformed
 * member and returns that member's message. Encoding writes details only when they are present.
 */
#include "core/account/APIErrorResponse.h"

#include "core/account/JsonFields.h"

namespace kavel {

std::expected<APIErrorResponse, QString> APIErrorResponse::fromJsonValue(const nlohmann::json &json, const QDateTime &)
{
    auto error = JsonFields::requiredString(json, "error");
    if (!error) {
        return std::unexpected(error.error());
    }
    auto code = JsonFields::optionalString(json, "code");
    if (!code) {
        return std::unexpected(code.error());
    }
    APIErrorResponse response { *error, *code, std::nullopt };
    const auto details = json.find("details");
    // A missing or null "details" member leaves details as nullopt, while an empty array gives an
    // empty list.
    if (details != json.end() && !details->is_null()) {
        if (!details->is_array()) {
            return std::unexpected(QStringLiteral("Member \"details\" is not a list"));
        }
        QStringList messages;
        for (const auto &entry : *details) {
            // A single non-string entry rejects the whole response; for example, ["a", 1] fails at
            // the 1.
            if (!entry.is_string()) {
                return std::unexpected(QStringLiteral("Member \"details\" holds a value that is not a string"));
            }
            messages.append(JsonFields::fromStd(entry.get<std::string>()));
        }
        response.details = messages;
    }
    return response;
}

nlohmann::json APIErrorResponse::toJsonValue() const
{
    nlohmann::json json { { "error", JsonFields::toStd(error) } };
    JsonFields::putOptionalString(json, "code", code);
    // nullopt leaves "details" out, and an empty list is written as [], so decoding gives back the
    // same value.
    if (details) {
        nlohmann::json list = nlohmann::json::array();
        for (const QString &entry : *details) {
            list.push_back(JsonFields::toStd(entry));
        }
        json["details"] = list;
    }
    return json;
}

} // namespace kavel
