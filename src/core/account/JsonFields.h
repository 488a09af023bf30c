#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>

namespace kavel::JsonFields {

inline std::string toStd(const QString &text)
{
    return text.toStdString();
}

inline QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

// A required string member.
std::expected<QString, QString> requiredString(const nlohmann::json &object, const char *key);
// An optional string member: absent or null is nothing; another type fails.
std::expected<std::optional<QString>, QString> optionalString(const nlohmann::json &object, const char *key);
// Parses bytes as a JSON object.
std::expected<nlohmann::json, QString> parseObject(const QByteArray &bytes);
QByteArray dump(const nlohmann::json &value);
// Writes the member only when there is a value; absent optionals are omitted, never null.
void putOptionalString(nlohmann::json &object, const char *key, const std::optional<QString> &value);

// Decodes bytes into a record that offers fromJsonValue(json, decodingTime).
template<typename Record> std::expected<Record, QString> decode(const QByteArray &bytes, const QDateTime &decodingTime)
{
    auto object = parseObject(bytes);
    if (!object) {
        return std::unexpected(object.error());
    }
    return Record::fromJsonValue(*object, decodingTime);
}

} // namespace kavel::JsonFields
