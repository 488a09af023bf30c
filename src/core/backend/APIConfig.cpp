#include "core/backend/APIConfig.h"

#include "ApiBaseUrl.h"

#include <QRegularExpression>

namespace kavel {

namespace {

const char kOverrideVariable[] = "KAVEL_API_BASE_URL";

// Plain http towards this machine: the development backend.
bool isLoopbackDevelopmentURL(const QString &url)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^http://(localhost|127\.\d+\.\d+\.\d+|\[::1\])(:\d+)?/api$)"));
    return pattern.match(url).hasMatch();
}

} // namespace

QString APIConfig::baseURL()
{
    const QString compiled = QStringLiteral(KAVEL_API_BASE_URL);
    // A development build may be aimed at a development backend on another port (the end-to-end
    // tests start theirs on a free one). A build for the real backend never takes the variable.
    if (isLoopbackDevelopmentURL(compiled)) {
        const QString requested = qEnvironmentVariable(kOverrideVariable).trimmed();
        if (isLoopbackDevelopmentURL(requested)) {
            return requested;
        }
    }
    return compiled;
}

QUrl APIConfig::url(const QString &path)
{
    return QUrl(baseURL() + path);
}

} // namespace kavel
