/*
 * Builds the About tab's version line from a bundle information map.
 */
#include "core/settingswindow/AboutVersion.h"

namespace kavel::AboutVersion {

namespace {

QString textOr(const QVariantMap &info, const QString &key, const QString &fallback)
{
    const QVariant value = info.value(key);
    // Only text counts. For example, {"CFBundleShortVersionString": "2.3"} with a numeric
    // CFBundleVersion gives "2.3 (1)".
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

} // namespace

QString versionText(const QVariantMap &infoDictionary)
{
    return textOr(infoDictionary, QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0"))
        + QStringLiteral(" (") + textOr(infoDictionary, QStringLiteral("CFBundleVersion"), QStringLiteral("1")) + u')';
}

} // namespace kavel::AboutVersion
