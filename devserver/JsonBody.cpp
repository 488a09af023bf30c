#include "devserver/JsonBody.h"

namespace kavel::devserver::JsonBody {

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

std::string dateTime(const QDateTime &instant)
{
    return instant.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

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
