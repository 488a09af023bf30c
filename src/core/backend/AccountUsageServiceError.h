#pragma once

#include "core/backend/AccountUsageSummary.h"

#include <QString>

namespace kavel {

// Every failure of a backend call, each with one fixed message.
class AccountUsageServiceError
{
public:
    enum class Kind {
        decodingError,
        networkError,
        serverError,
        quotaExceeded,
        notAuthenticated,
        unauthorized,
        invalidResponse,
        timeout,
        noInternetConnection,
        serviceUnavailable,
    };

    static AccountUsageServiceError decodingError(QString text) { return { Kind::decodingError, std::move(text) }; }
    static AccountUsageServiceError networkError(QString text) { return { Kind::networkError, std::move(text) }; }
    static AccountUsageServiceError serverError(int statusCode);
    static AccountUsageServiceError quotaExceeded(AccountUsageSummary usage);
    static AccountUsageServiceError notAuthenticated() { return { Kind::notAuthenticated }; }
    static AccountUsageServiceError unauthorized() { return { Kind::unauthorized }; }
    static AccountUsageServiceError invalidResponse() { return { Kind::invalidResponse }; }
    static AccountUsageServiceError timeout() { return { Kind::timeout }; }
    static AccountUsageServiceError noInternetConnection() { return { Kind::noInternetConnection }; }
    static AccountUsageServiceError serviceUnavailable() { return { Kind::serviceUnavailable }; }

    Kind kind() const { return m_kind; }
    // The text of decodingError and networkError.
    const QString &text() const { return m_text; }
    // The HTTP status of serverError.
    int statusCode() const { return m_statusCode; }
    // The exhausted budget of quotaExceeded.
    const AccountUsageSummary &usage() const { return m_usage; }

    // What the user is shown.
    QString message() const;
    // The case's name ("unauthorized"), as session recovery asks for it.
    QString caseName() const;

    friend bool operator==(const AccountUsageServiceError &, const AccountUsageServiceError &) = default;

private:
    AccountUsageServiceError(Kind kind, QString text = {})
        : m_kind(kind)
        , m_text(std::move(text))
    { }

    Kind m_kind;
    QString m_text;
    int m_statusCode = 0;
    AccountUsageSummary m_usage;
};

} // namespace kavel
