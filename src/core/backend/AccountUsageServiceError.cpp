/*
 * Builds backend error values and renders each two ways: a human-readable message and the bare
 * name of its kind. serverError adds a status code and quotaExceeded a usage summary on top of the
 * kind.
 */
#include "core/backend/AccountUsageServiceError.h"

namespace kavel {

AccountUsageServiceError AccountUsageServiceError::serverError(int statusCode)
{
    AccountUsageServiceError error(Kind::serverError);
    // The code appears in the message, so serverError(502) reads "Server error (502)".
    error.m_statusCode = statusCode;
    return error;
}

AccountUsageServiceError AccountUsageServiceError::quotaExceeded(AccountUsageSummary usage)
{
    AccountUsageServiceError error(Kind::quotaExceeded);
    error.m_usage = std::move(usage);
    return error;
}

QString AccountUsageServiceError::message() const
{
    switch (m_kind) {
    case Kind::decodingError:
        // Decoding and network errors append their stored detail text to a fixed prefix.
        return QStringLiteral("Failed to parse response: ") + m_text;
    case Kind::networkError:
        return QStringLiteral("Network error: ") + m_text;
    case Kind::serverError:
        return QStringLiteral("Server error (%1)").arg(m_statusCode);
    case Kind::quotaExceeded:
        // The stored usage summary does not appear in the message.
        return QStringLiteral("Rolling 30-day translation budget exhausted");
    case Kind::notAuthenticated:
        return QStringLiteral("Not authenticated");
    case Kind::unauthorized:
        return QStringLiteral("Not authorized");
    case Kind::invalidResponse:
        return QStringLiteral("Invalid response from server");
    case Kind::timeout:
        return QStringLiteral("Request timed out");
    case Kind::noInternetConnection:
        return QStringLiteral("No internet connection");
    case Kind::serviceUnavailable:
        return QStringLiteral("Service unavailable");
    }
    // Every kind returns above, so this is reached only for a value outside the enum.
    Q_UNREACHABLE();
}

QString AccountUsageServiceError::caseName() const
{
    // Each name matches its enumerator's spelling, for example networkError gives "networkError".
    switch (m_kind) {
    case Kind::decodingError:
        return QStringLiteral("decodingError");
    case Kind::networkError:
        return QStringLiteral("networkError");
    case Kind::serverError:
        return QStringLiteral("serverError");
    case Kind::quotaExceeded:
        return QStringLiteral("quotaExceeded");
    case Kind::notAuthenticated:
        return QStringLiteral("notAuthenticated");
    case Kind::unauthorized:
        return QStringLiteral("unauthorized");
    case Kind::invalidResponse:
        return QStringLiteral("invalidResponse");
    case Kind::timeout:
        return QStringLiteral("timeout");
    case Kind::noInternetConnection:
        return QStringLiteral("noInternetConnection");
    case Kind::serviceUnavailable:
        return QStringLiteral("serviceUnavailable");
    }
    Q_UNREACHABLE();
}

} // namespace kavel
