#pragma once

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

namespace kavel::devserver {

// The parts of a request the handlers read, copied so an answer may be given later.
struct IncomingRequest
{
    QByteArray method;
    QString path;
    QUrlQuery query;
    QByteArray authorization;
    QByteArray apiKey;
    QByteArray contentType;
    QByteArray body;
};

} // namespace kavel::devserver
