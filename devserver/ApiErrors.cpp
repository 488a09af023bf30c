/*
 * Builds the server's failure answers and turns any ApiResponse into the bytes of an HTTP/1.1
 * answer. Each named failure goes through error. error assembles a JSON object holding an "error"
 * message, plus a "code" and a "details" array when these are given. methodNotAllowed then adds an
 * Allow header. toHttp writes the status line, the headers and a Content-Length taken from the
 * JSON body. Callers write its result to the socket themselves.
 */
#include "devserver/ApiErrors.h"

namespace kavel::devserver::ApiErrors {

namespace {

// Reason phrase for the status line. A status not listed, such as 499, gets the generic word
// Status, giving "499 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// A HEAD answer carries the headers of the body it leaves out.
} // namespace

// Writes in a fixed order: status line, Content-Type when there is a body, the response's own
// headers in list order, then Content-Length and the blank line. Content-Length always counts the
// JSON body, even when withBody is false and the body is left out.
QByteArray toHttp(const ApiResponse &response, bool withBody)
{
    // A null body gives no bytes. Any other value is dumped compactly, with invalid UTF-8 replaced
    // instead of throwing. Its text is therefore never empty, so Content-Type appears exactly when
    // a body exists.
    const QByteArray body = response.body.is_null()
        ? QByteArray()
        : QByteArray::fromStdString(response.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!body.isEmpty()) {
        bytes += "Content-Type: application/json\r\n";
    }
    for (const auto &[name, value] : response.headers) {
        bytes += name + ": " + value + "\r\n";
    }
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    if (withBody) {
        bytes += body;
    }
    return bytes;
}

// The body is {"error": message}. "code" and "details" are added only when non-empty, so an empty
// code or list leaves the key out entirely. The answer starts with no headers.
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
    // Allow names the one method the matched route takes.
    response.headers.append({ QByteArrayLiteral("Allow"), allowed });
    return response;
}

ApiResponse payloadTooLarge(qint64 limit)
{
    // The limit is reported as a detail; for example, a limit of 1048576 gives "The limit is
    // 1048576 bytes".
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
