#pragma once

#include <QDateTime>
#include <QString>

namespace kavel {

class JsonReader;

// The signed-in account as the backend reports it.
struct User
{
    QString id;
    QString email;
    QString username;
    QDateTime createdAt;

    // "created_at" (or "createdAt") as an internet date-time, else as seconds since 2001-01-01;
    // an unreadable date text becomes the decoding time.
    static User fromJson(const JsonReader &reader);
    friend bool operator==(const User &, const User &) = default;
};

} // namespace kavel
