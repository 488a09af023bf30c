/*
 * Reads typed members out of a parsed JSON object and turns every missing or mistyped member into
 * a JsonDecodeError naming its path, such as "usage.window_days" or "items[2]". Each reader points
 * at one object and builds child readers with an extended path and the same decoding time. Free
 * functions parse bytes under a nesting limit and dump values back to compact bytes.
 */
#include "core/backend/JsonReader.h"

#include "core/account/AuthDates.h"

#include <limits>

namespace kavel {

// Keeps a pointer, not a copy, so the json value must outlive this reader and every reader made
// from it.
JsonReader::JsonReader(const nlohmann::json &value, QString path, QDateTime decodingTime)
    : m_value(&value)
    , m_path(std::move(path))
    , m_decodingTime(std::move(decodingTime))
{
    // An empty path marks the root, so a root array reports "Expected a JSON object" rather than a
    // member name.
    if (!m_value->is_object()) {
        throw JsonDecodeError { m_path.isEmpty() ? QStringLiteral("Expected a JSON object")
                                                 : QStringLiteral("Member \"%1\" is not an object").arg(m_path) };
    }
}

const nlohmann::json *JsonReader::find(std::string_view key) const
{
    const auto it = m_value->find(key);
    return it == m_value->end() ? nullptr : &*it;
}

const nlohmann::json &JsonReader::member(std::string_view key) const
{
    const nlohmann::json *found = find(key);
    if (!found) {
        throw JsonDecodeError { QStringLiteral("Missing member \"%1\"").arg(pathOf(key)) };
    }
    return *found;
}

// Joins with a dot below the root: "usage" at the root stays "usage", and "window_days" under it
// becomes "usage.window_days".
QString JsonReader::pathOf(std::string_view key) const
{
    const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
    return m_path.isEmpty() ? name : m_path + u'.' + name;
}

void JsonReader::typeMismatch(std::string_view key, const char *expected) const
{
    throw JsonDecodeError { QStringLiteral("Member \"%1\" is not %2").arg(pathOf(key), QLatin1String(expected)) };
}

QString JsonReader::string(std::string_view key) const
{
    const nlohmann::json &value = member(key);
    if (!value.is_string()) {
        typeMismatch(key, "a string");
    }
    return QString::fromStdString(value.get_ref<const std::string &>());
}

qint64 JsonReader::integer(std::string_view key) const
{
    const nlohmann::json &value = member(key);
    // The parser stores non-negative literals as unsigned; one above the signed maximum, such as
    // 9223372036854775808, throws.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max())) {
            throw JsonDecodeError { QStringLiteral("Member \"%1\" does not fit a 64-bit integer").arg(pathOf(key)) };
        }
        return qint64(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // Integers beyond 64 bits arrive as floating point from the parser.
        throw JsonDecodeError { QStringLiteral("Member \"%1\" is not a 64-bit integer").arg(pathOf(key)) };
    }
    // Reaching here means the value is not a number at all; typeMismatch throws.
    typeMismatch(key, "an integer");
}

double JsonReader::number(std::string_view key) const
{
    const nlohmann::json &value = member(key);
    if (!value.is_number()) {
        typeMismatch(key, "a number");
    }
    return value.get<double>();
}

bool JsonReader::boolean(std::string_view key) const
{
    const nlohmann::json &value = member(key);
    if (!value.is_boolean()) {
        typeMismatch(key, "a boolean");
    }
    return value.get<bool>();
}

JsonReader JsonReader::object(std::string_view key) const
{
    return JsonReader(member(key), pathOf(key), m_decodingTime);
}

QList<JsonReader> JsonReader::objects(std::string_view key) const
{
    const nlohmann::json &value = member(key);
    if (!value.is_array()) {
        typeMismatch(key, "an array");
    }
    QList<JsonReader> readers;
    readers.reserve(qsizetype(value.size()));
    qsizetype index = 0;
    for (const nlohmann::json &element : value) {
        // Each element gets an indexed path, so the third one under "items" is "items[2]"; a
        // non-object element throws when its reader is built.
        readers.append(JsonReader(element, QStringLiteral("%1[%2]").arg(pathOf(key)).arg(index++), m_decodingTime));
    }
    return readers;
}

std::optional<QString> JsonReader::optionalString(std::string_view key) const
{
    const nlohmann::json *member = find(key);
    // Absent and null both give nothing; any other type falls through to string, which throws on
    // mismatch.
    if (!member || member->is_null()) {
        return std::nullopt;
    }
    return string(key);
}

std::optional<QStringList> JsonReader::optionalStrings(std::string_view key) const
{
    const nlohmann::json *member = find(key);
    if (!member || member->is_null()) {
        return std::nullopt;
    }
    // One non-string element fails the whole list.
    if (!member->is_array()) {
        typeMismatch(key, "an array");
    }
    QStringList strings;
    for (const nlohmann::json &element : *member) {
        if (!element.is_string()) {
            typeMismatch(key, "an array of strings");
        }
        strings.append(QString::fromStdString(element.get_ref<const std::string &>()));
    }
    return strings;
}

std::optional<QDateTime> JsonReader::optionalDate(std::string_view key) const
{
    const std::optional<QString> text = optionalString(key);
    if (!text) {
        return std::nullopt;
    }
    // Tries the fractional form first, then the plain one; a string neither accepts throws, while
    // an absent or null member gives nothing.
    std::optional<QDateTime> date = AuthDates::parseInternetDateTimeWithFraction(*text);
    if (!date) {
        date = AuthDates::parseInternetDateTime(*text);
    }
    if (!date) {
        throw JsonDecodeError { QStringLiteral("Invalid ISO8601 date: ") + *text };
    }
    return date;
}

namespace {

// Far deeper than any body Kavel reads; stops hostile nesting before it costs time and memory.
constexpr int maxJsonDepth = 64;

// Thrown from the parse callback to abort parsing, and caught below.
struct TooDeep
{
};

} // namespace

std::expected<nlohmann::json, QString> parseJson(const QByteArray &bytes)
{
    // The callback sees every parse event with its depth; returning true keeps every value, so
    // only depth is enforced.
    const auto limitDepth = [](int depth, nlohmann::json::parse_event_t, nlohmann::json &) {
        if (depth > maxJsonDepth) {
            throw TooDeep {};
        }
        return true;
    };
    try {
        return nlohmann::json::parse(bytes.cbegin(), bytes.cend(), limitDepth);
    } catch (const nlohmann::json::parse_error &error) {
        return std::unexpected(QStringLiteral("Invalid JSON at byte %1").arg(error.byte));
    } catch (const TooDeep &) {
        return std::unexpected(QStringLiteral("JSON nested more than %1 levels deep").arg(maxJsonDepth));
    }
}

QByteArray toJsonBytes(const nlohmann::json &value)
{
    // Compact output with no indentation; invalid UTF-8 in strings is replaced instead of
    // throwing, and non-ASCII stays unescaped.
    return QByteArray::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace kavel
