#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string_view>

namespace kavel {

// Thrown only while a JsonReader decodes; decodeJson() turns it into an error text.
struct JsonDecodeError
{
    QString description;
};

// Strict reading of one JSON object: a missing required member, a wrong type or an integer outside
// 64 bits ends the whole decode. Members not asked for are ignored.
class JsonReader
{
public:
    // Fails unless value is an object; path names it in error texts ("" for the top level).
    // decodingTime stands in where a record has no readable date of its own.
    JsonReader(const nlohmann::json &value, QString path, QDateTime decodingTime = {});

    QString string(std::string_view key) const;
    qint64 integer(std::string_view key) const;
    double number(std::string_view key) const;
    bool boolean(std::string_view key) const;
    JsonReader object(std::string_view key) const;
    // The elements of an array of objects.
    QList<JsonReader> objects(std::string_view key) const;

    // A required member as it stands.
    const nlohmann::json &member(std::string_view key) const;
    const QDateTime &decodingTime() const { return m_decodingTime; }

    // Absent and null read as nothing; any other wrong type fails.
    std::optional<QString> optionalString(std::string_view key) const;
    std::optional<QStringList> optionalStrings(std::string_view key) const;
    // An internet date-time with or without fractional seconds; other text fails with
    // "Invalid ISO8601 date: " and the text.
    std::optional<QDateTime> optionalDate(std::string_view key) const;

    // The member as it stands, or nullptr when absent.
    const nlohmann::json *find(std::string_view key) const;

private:
    QString pathOf(std::string_view key) const;
    [[noreturn]] void typeMismatch(std::string_view key, const char *expected) const;

    const nlohmann::json *m_value;
    QString m_path;
    QDateTime m_decodingTime;
};

// Parses bytes as JSON; the error is a fixed text with the byte offset of the fault.
std::expected<nlohmann::json, QString> parseJson(const QByteArray &bytes);

// Decodes a record with a static fromJson(const JsonReader &); every failure is one description.
template<typename T> std::expected<T, QString> decodeJson(const QByteArray &bytes, const QDateTime &decodingTime = {})
{
    const std::expected<nlohmann::json, QString> document = parseJson(bytes);
    if (!document) {
        return std::unexpected(document.error());
    }
    try {
        return T::fromJson(JsonReader(*document, QString(), decodingTime));
    } catch (const JsonDecodeError &error) {
        return std::unexpected(error.description);
    }
}

// Compact UTF-8 text of a JSON value.
QByteArray toJsonBytes(const nlohmann::json &value);

} // namespace kavel
