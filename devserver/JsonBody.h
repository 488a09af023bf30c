#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>

namespace kavel::devserver {

// Reading request bodies strictly and writing the wire's values.
namespace JsonBody {

struct Invalid
{
    QString error;
    QString code;
    QStringList details;
};

// A JSON object, or why the bytes are not one.
std::expected<nlohmann::json, Invalid> parseObject(const QByteArray &body);

// Collects one message per missing or mistyped member, so a client sees every problem at once.
class Reader
{
public:
    explicit Reader(const nlohmann::json &object)
        : m_object(object)
    { }
    QString requiredString(const char *key);
    std::optional<QString> optionalString(const char *key);
    std::optional<bool> optionalBool(const char *key);
    // An integer in [minimum, maximum]; a fraction, a string or a value outside fails.
    std::optional<qint64> optionalInteger(const char *key, qint64 minimum, qint64 maximum);
    // A finite number whose magnitude is at most limit.
    std::optional<double> optionalNumber(const char *key, double limit);
    void fail(const QString &detail) { m_details.append(detail); }
    const QStringList &details() const { return m_details; }

private:
    const nlohmann::json &m_object;
    QStringList m_details;
};

// RFC 3339 with milliseconds and "Z".
std::string dateTime(const QDateTime &instant);
std::optional<QDateTime> parseDateTime(const QString &text);
std::string str(const QString &text);
QString qstr(const std::string &text);

} // namespace JsonBody

} // namespace kavel::devserver
