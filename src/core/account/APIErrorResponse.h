/*
 * Holds the backend's failure body: a required error text plus an optional code and detail list,
 * with JSON reading (which also takes a date) and writing, and field-wise equality.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>

namespace kavel {

// The backend's generic failure body.
struct APIErrorResponse
{
    QString error;
    std::optional<QString> code;
    std::optional<QStringList> details;

    static std::expected<APIErrorResponse, QString> fromJsonValue(const nlohmann::json &json, const QDateTime &);
    nlohmann::json toJsonValue() const;

    friend bool operator==(const APIErrorResponse &, const APIErrorResponse &) = default;
};

} // namespace kavel
