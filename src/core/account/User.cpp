#include "core/account/User.h"

#include "core/backend/ISO8601FlexibleDate.h"
#include "core/backend/JsonReader.h"

namespace kavel {

namespace {

constexpr qint64 referenceDateUnixSeconds = 978307200; // 2001-01-01T00:00:00Z

const nlohmann::json *memberOfType(const JsonReader &reader, std::string_view key,
                                   bool (nlohmann::json::*is)() const noexcept)
{
    const nlohmann::json *member = reader.find(key);
    return member && (member->*is)() ? member : nullptr;
}

} // namespace

User User::fromJson(const JsonReader &reader)
{
    User user { reader.string("id"), reader.string("email"), reader.string("username"), {} };
    const nlohmann::json *text = memberOfType(reader, "created_at", &nlohmann::json::is_string);
    if (!text) {
        text = memberOfType(reader, "createdAt", &nlohmann::json::is_string);
    }
    if (text) {
        user.createdAt = parseISO8601FlexibleDate(QString::fromStdString(text->get<std::string>()))
                             .value_or(QDateTime::currentDateTimeUtc());
        return user;
    }
    const nlohmann::json *seconds = memberOfType(reader, "created_at", &nlohmann::json::is_number);
    if (!seconds) {
        seconds = memberOfType(reader, "createdAt", &nlohmann::json::is_number);
    }
    if (!seconds) {
        throw JsonDecodeError { QStringLiteral("Missing member \"created_at\"") };
    }
    const auto milliseconds = qint64(seconds->get<double>() * 1000.0);
    user.createdAt = QDateTime::fromMSecsSinceEpoch(referenceDateUnixSeconds * 1000 + milliseconds, Qt::UTC);
    return user;
}

} // namespace kavel
