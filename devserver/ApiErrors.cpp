#include "devserver/ApiErrors.h"

namespace kavel::devserver::ApiErrors {

ApiResponse error(int status, const QString &message, const QString &code, const QStringList &details)
{
    nlohmann::json body { { "error", message.toStdString() } };
    if (!code.isEmpty()) {
        body["code"] = code.toStdString();
    }
    if (!details.isEmpty()) {
        auto list = nlohmann::json::array();
        for (const QString &detail : details) {
            list.push_back(detail.toStdString());
        }
        body["details"] = std::move(list);
    }
    return ApiResponse { status, std::move(body), {} };
}

ApiResponse missingBearerToken()
{
    return error(401, QStringLiteral("Missing bearer token"), QStringLiteral("auth_missing_bearer_token"));
}

ApiResponse invalidToken()
{
    return error(401, QStringLiteral("Invalid token"), QStringLiteral("auth_invalid_token"));
}

ApiResponse sessionExpired()
{
    return error(401, QStringLiteral("Session expired"), QStringLiteral("auth_session_expired"));
}

ApiResponse invalidRequest(const QStringList &details)
{
    return error(400, QStringLiteral("Invalid request body"), QStringLiteral("invalid_request"), details);
}

ApiResponse notFound()
{
    return error(404, QStringLiteral("Not found"), QStringLiteral("not_found"));
}

ApiResponse methodNotAllowed(const QByteArray &allowed)
{
    ApiResponse response = error(405, QStringLiteral("Method not allowed"), QStringLiteral("method_not_allowed"));
    response.headers.append({ QByteArrayLiteral("Allow"), allowed });
    return response;
}

ApiResponse payloadTooLarge(qint64 limit)
{
    return error(413, QStringLiteral("Request body too large"), QStringLiteral("payload_too_large"),
                 { QStringLiteral("The limit is %1 bytes").arg(limit) });
}

ApiResponse engineUnavailable(const QString &why)
{
    return error(503, QStringLiteral("Translation engine unavailable"), QStringLiteral("engine_unavailable"), { why });
}

ApiResponse internalError()
{
    return error(500, QStringLiteral("Internal error"), QStringLiteral("internal_error"));
}

} // namespace kavel::devserver::ApiErrors
