#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace kavel::devserver {

// One answer of the server before it is written to the socket.
struct ApiResponse
{
    int status = 200;
    // Absent (null) for answers without a body.
    nlohmann::json body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// The failure bodies clients map: "error" (message), optional "code", optional "details".
namespace ApiErrors {

ApiResponse error(int status, const QString &message, const QString &code = {}, const QStringList &details = {});
ApiResponse missingBearerToken();
ApiResponse invalidToken();
ApiResponse sessionExpired();
ApiResponse invalidRequest(const QStringList &details);
ApiResponse notFound();
ApiResponse methodNotAllowed(const QByteArray &allowed);
ApiResponse payloadTooLarge(qint64 limit);
ApiResponse engineUnavailable(const QString &why);
ApiResponse internalError();

// The answer as HTTP/1.1 bytes; a HEAD answer carries the headers of the body it leaves out.
QByteArray toHttp(const ApiResponse &response, bool withBody = true);

} // namespace ApiErrors

} // namespace kavel::devserver
