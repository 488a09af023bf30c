#include "core/backend/APIConfig.h"

#include "ApiBaseUrl.h"

#include <QRegularExpression>

namespace kavel {

QString APIConfig::baseURL()
{
    // A development build (one that talks plain http to a loopback backend) may be aimed at a
    // development backend on another port, so tests and parallel runs need no fixed port.
    static const QString url = [] {
        const QString built = QStringLiteral(KAVEL_API_BASE_URL);
        const QString override = qEnvironmentVariable("KAVEL_API_BASE_URL");
        static const QRegularExpression loopback(QStringLiteral("^http://127\\.0\\.0\\.1:[0-9]+/api$"));
        if (!override.isEmpty() && loopback.match(built).hasMatch() && loopback.match(override).hasMatch()) {
            return override;
        }
        return built;
    }();
    return url;
}

QUrl APIConfig::url(const QString &path)
{
    return QUrl(baseURL() + path);
}

} // namespace kavel
