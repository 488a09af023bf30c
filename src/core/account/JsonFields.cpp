/*
 * Reads and writes string members of nlohmann::json objects and reports problems as readable
 * QString errors instead of exceptions.
 */
#include "core/account/JsonFields.h"

namespace kavel::JsonFields {

std::expected<QString, QString> requiredString(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end()) {
        return std::unexpected(QStringLiteral("Missing member \"%1\"").arg(QLatin1StringView(key)));
    }
    // A member of the wrong type gets its own message, so callers can tell "missing" from "not a
    // string".
    if (!it->is_string()) {
        return std::unexpected(QStringLiteral("Member \"%1\" is not a string").arg(QLatin1StringView(key)));
    }
    return fromStd(it->get<std::string>());
}

std::expected<std::optional<QString>, QString> optionalString(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    // Null counts as absent, so {"email": null} gives an empty optional, not an error.
    if (it == object.end() || it->is_null()) {
        return std::optional<QString>();
    }
    if (!it->is_string()) {
        return std::unexpected(QStringLiteral("Member \"%1\" is not a string").arg(QLatin1StringView(key)));
    }
    return std::optional<QString>(fromStd(it->get<std::string>()));
}

std::expected<nlohmann::json, QString> parseObject(const QByteArray &bytes)
{
    // With no callback and exceptions disabled, malformed input, including an empty byte array,
    // yields a discarded value instead of throwing.
    nlohmann::json value = nlohmann::json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (value.is_discarded()) {
        return std::unexpected(QStringLiteral("The data is not valid JSON"));
    }
    // Valid JSON that is not an object, such as [1,2] or "x", is refused.
    if (!value.is_object()) {
        return std::unexpected(QStringLiteral("Expected a JSON object"));
    }
    return value;
}

QByteArray dump(const nlohmann::json &value)
{
    return QByteArray::fromStdString(value.dump());
}

void putOptionalString(nlohmann::json &object, const char *key, const std::optional<QString> &value)
{
    if (value) {
        object[key] = toStd(*value);
    }
}

} // namespace kavel::JsonFields
