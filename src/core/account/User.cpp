/*
 * Converts the signed-in user to and from JSON. The three text fields are required. The creation
 * time accepts two key spellings and either a date-time string or a number of seconds since the
 * reference date.
 */
#include "core/account/User.h"

#include "core/account/AuthDates.h"
#include "core/account/JsonFields.h"

namespace kavel {

namespace {

constexpr const char *kSnakeCaseCreatedAt = "created_at";
constexpr const char *kCamelCaseCreatedAt = "createdAt";

// Missing and non-string values both give nullopt, so a numeric "created_at" falls through to the
// numeric path.
std::optional<QString> dateText(const nlohmann::json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) {
        return std::nullopt;
    }
    return JsonFields::fromStd(it->get<std::string>());
}

std::expected<QDateTime, QString> numericDate(const nlohmann::json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end()) {
        return std::unexpected(QStringLiteral("Missing member \"%1\"").arg(QLatin1StringView(key)));
    }
    if (!it->is_number()) {
        return std::unexpected(QStringLiteral("Member \"%1\" is not a date").arg(QLatin1StringView(key)));
    }
    return AuthDates::fromSecondsSinceReferenceDate(it->get<double>());
}

// The lookup order is snake-case text, camel-case text, snake-case number, camel-case number. For
// example, {"created_at": "garbage"} yields decodingTime rather than an error, because text was
// found but did not parse.
std::expected<QDateTime, QString> decodeCreatedAt(const nlohmann::json &json, const QDateTime &decodingTime)
{
    std::optional<QString> text = dateText(json, kSnakeCaseCreatedAt);
    if (!text) {
        text = dateText(json, kCamelCaseCreatedAt);
    }
    if (text) {
        // The form with fractional seconds is tried first, then the plain form.
        if (auto date = AuthDates::parseInternetDateTimeWithFraction(*text)) {
            return *date;
        }
        if (auto date = AuthDates::parseInternetDateTime(*text)) {
            return *date;
        }
        return decodingTime;
    }
    // When neither key holds a number, the camel-case error is the one returned. A JSON with no
    // date at all reports the missing "createdAt".
    if (auto date = numericDate(json, kSnakeCaseCreatedAt)) {
        return date;
    }
    return numericDate(json, kCamelCaseCreatedAt);
}

} // namespace

std::expected<User, QString> User::fromJsonValue(const nlohmann::json &json, const QDateTime &decodingTime)
{
    if (!json.is_object()) {
        return std::unexpected(QStringLiteral("A user is not a JSON object"));
    }
    auto id = JsonFields::requiredString(json, "id");
    auto email = JsonFields::requiredString(json, "email");
    auto username = JsonFields::requiredString(json, "username");
    // The first missing field, checked in the order id, email, username, is the one reported.
    for (const auto *field : { &id, &email, &username }) {
        if (!*field) {
            return std::unexpected(field->error());
        }
    }
    auto date = decodeCreatedAt(json, decodingTime);
    if (!date) {
        return std::unexpected(date.error());
    }
    return User { *id, *email, *username, *date };
}

nlohmann::json User::toJsonValue() const
{
    // Only the numeric snake-case form is written, so decoding this output takes the numeric path.
    return {
        { "id", JsonFields::toStd(id) },
        { "email", JsonFields::toStd(email) },
        { "username", JsonFields::toStd(username) },
        { kSnakeCaseCreatedAt, AuthDates::secondsSinceReferenceDate(createdAt) },
    };
}

} // namespace kavel
