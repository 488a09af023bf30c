/*
 * Builds the BundleInfo from compile-time macros: identifier, version and build number, plus
 * optional values copied into infoDictionary only when their macro is non-empty. The three
 * identity values are also stored under CFBundle keys, so a lookup by key sees the same values as
 * the fields.
 */
#include "platform/linux/BuildBundleInfo.h"

#include "kavel_build_info.h"

namespace kavel {

BundleInfo buildBundleInfo()
{
    BundleInfo info;
    info.identifier = QStringLiteral(KAVEL_BUNDLE_IDENTIFIER);
    info.version = QStringLiteral(KAVEL_VERSION);
    info.build = QStringLiteral(KAVEL_BUILD_NUMBER);
    const std::pair<const char *, const char *> optional[] = {
        { "SUPABASE_URL", KAVEL_SUPABASE_URL },
        { "SUPABASE_ANON_KEY", KAVEL_SUPABASE_ANON_KEY },
        { "GOOGLE_CLIENT_ID", KAVEL_GOOGLE_CLIENT_ID },
        { "GOOGLE_REVERSED_CLIENT_ID", KAVEL_GOOGLE_REVERSED_CLIENT_ID },
    };
    for (const auto &[key, value] : optional) {
        // An empty macro means unset, and the key is then left out rather than stored empty.
        if (value[0] != '\0') {
            info.infoDictionary.insert(QString::fromLatin1(key), QString::fromUtf8(value));
        }
    }
    info.infoDictionary.insert(QStringLiteral("CFBundleIdentifier"), info.identifier);
    info.infoDictionary.insert(QStringLiteral("CFBundleShortVersionString"), info.version);
    info.infoDictionary.insert(QStringLiteral("CFBundleVersion"), info.build);
    return info;
}

} // namespace kavel
