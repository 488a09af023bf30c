/*
 * Parses request bodies into JSON objects and reads typed fields from them through `Reader`. A
 * wrong value never throws: it records a message via `fail()` and returns an empty value, so a
 * handler reads every field and then checks `details()` once to report all problems together. Also
 * converts date-times to and from ISO text with milliseconds in UTC, and converts strings between
 * Qt and the standard library.
 */
#include "devserver/JsonBody.h"

#include <cmath>

namespace kavel::devserver::JsonBody {

// Parses without exceptions so that malformed text ("invalid_json") and valid JSON that is not an
// object ("invalid_request") get distinct answers.
std::expected<nlohmann::json, Invalid> parseObject(const QByteArray &body)
{
    nlohmann::json parsed = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (parsed.is_discarded()) {
        return std::unexpected(Invalid { QStringLiteral("Malformed JSON body"),
                                         QStringLiteral("invalid_json"),
                                         { QStringLiteral("The body is not valid JSON") } });
    }
    if (!parsed.is_object()) {
        return std::unexpected(Invalid { QStringLiteral("Invalid request body"),
                                         QStringLiteral("invalid_request"),
                                         { QStringLiteral("The body must be a JSON object") } });
    }
    return parsed;
}

// Missing and null both report "is required", and a non-string reports a type error. Either way it
// returns an empty string, which callers must not use before checking `details()`.
QString Reader::requiredString(const char *key)
{
    const auto found = m_object.find(key);
    if (found == m_object.end() || found->is_null()) {
        fail(QStringLiteral("%1 is required").arg(QLatin1StringView(key)));
        return {};
    }
    if (!found->is_string()) {
        fail(QStringLiteral("%1 must be a string").arg(QLatin1StringView(key)));
        return {};
    }
    return qstr(found->get<std::string>());
}

// Absence or null is not a failure; a present value of the wrong type both records a failure and
// returns nullopt.
std::optional<QString> Reader::optionalString(const char *key)
{
    const auto found = m_object.find(key);
    if (found == m_object.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_string()) {
        fail(QStringLiteral("%1 must be a string").arg(QLatin1StringView(key)));
        return std::nullopt;
    }
    return qstr(found->get<std::string>());
}

std::optional<bool> Reader::optionalBool(const char *key)
{
    const auto found = m_object.find(key);
    if (found == m_object.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_boolean()) {
        fail(QStringLiteral("%1 must be a boolean").arg(QLatin1StringView(key)));
        return std::nullopt;
    }
    return found->get<bool>();
}

// Values above the `qint64` maximum are held as unsigned, so they are compared as `quint64`: 2^63
// with maximum 100 is refused. When minimum is at most 0, every unsigned value meets the lower
// bound. 3.0 is not an integer and fails.
std::optional<qint64> Reader::optionalInteger(const char *key, qint64 minimum, qint64 maximum)
{
    const auto found = m_object.find(key);
    if (found == m_object.end() || found->is_null()) {
        return std::nullopt;
    }
    const bool inRange = found->is_number_integer()
        && (found->is_number_unsigned() ? found->get<quint64>() <= static_cast<quint64>(maximum)
                                        : found->get<qint64>() <= maximum)
        && (found->is_number_unsigned() ? minimum <= 0 || found->get<quint64>() >= static_cast<quint64>(minimum)
                                        : found->get<qint64>() >= minimum);
    if (!inRange) {
        fail(QStringLiteral("%1 must be an integer from %2 to %3")
                 .arg(QLatin1StringView(key))
                 .arg(minimum)
                 .arg(maximum));
        return std::nullopt;
    }
    return found->get<qint64>();
}

std::optional<double> Reader::optionalNumber(const char *key, double limit)
{
    const auto found = m_object.find(key);
    if (found == m_object.end() || found->is_null()) {
        return std::nullopt;
    }
    // With limit 10, values from -10 to 10 are accepted, integers included.
    if (!found->is_number() || !(std::abs(found->get<double>()) <= limit)) {
        fail(QStringLiteral("%1 must be a number from %2 to %3").arg(QLatin1StringView(key)).arg(-limit).arg(limit));
        return std::nullopt;
    }
    return found->get<double>();
}

// Always converted to UTC, so equal instants produce equal text whatever their time zone.
std::string dateTime(const QDateTime &instant)
{
    return instant.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// Requires a 'T' so that a bare date, which Qt would accept, is refused; the result is normalised
// to UTC.
std::optional<QDateTime> parseDateTime(const QString &text)
{
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid() || !text.contains(u'T')) {
        return std::nullopt;
    }
    return parsed.toUTC();
}

std::string str(const QString &text)
{
    return text.toStdString();
}

QString qstr(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace kavel::devserver::JsonBody
