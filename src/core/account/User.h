#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <expected>

namespace kavel {

// The signed-in account as the backend reports it.
struct User
{
    QString id;
    QString email;
    QString username;
    QDateTime createdAt;

    // The creation time comes from "created_at" or "createdAt", as an internet date-time (text that
    // does not parse gives decodingTime) or as a number of seconds since 2001.
    static std::expected<User, QString> fromJsonValue(const nlohmann::json &json, const QDateTime &decodingTime);
    // Writes "created_at" as seconds since 2001; "createdAt" is never written.
    nlohmann::json toJsonValue() const;

    friend bool operator==(const User &, const User &) = default;
};

} // namespace kavel
