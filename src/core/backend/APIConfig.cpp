#include "core/backend/APIConfig.h"

#include "ApiBaseUrl.h"

namespace kavel {

QString APIConfig::baseURL()
{
    return QStringLiteral(KAVEL_API_BASE_URL);
}

QUrl APIConfig::url(const QString &path)
{
    return QUrl(baseURL() + path);
}

} // namespace kavel
