#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kavel {

class JsonReader;

// The backend's generic failure body.
struct APIErrorResponse
{
    QString error;
    std::optional<QString> code;
    std::optional<QStringList> details;

    static APIErrorResponse fromJson(const JsonReader &reader);
    friend bool operator==(const APIErrorResponse &, const APIErrorResponse &) = default;
};

} // namespace kavel
