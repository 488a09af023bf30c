/*
 * Derives a computer's development account from its host name, with one slug filling both the
 * e-mail and the username.
 */
#include "core/account/DevelopmentAuthProfile.h"

#include "core/account/ExternalAuthProfileNormalizer.h"

namespace kavel {

DevelopmentAuthProfile DevelopmentAuthProfile::localMachine(const QString &hostName)
{
    QString slug = ExternalAuthProfileNormalizer::alphanumericPieces(hostName.toLower()).join(QString());
    // A host name with no letters or digits falls back to a fixed slug.
    if (slug.isEmpty()) {
        slug = QStringLiteral("localdev");
    }
    // A 20-character slug keeps its first 18 user-perceived characters.
    slug = ExternalAuthProfileNormalizer::leadingCharacters(slug, maximumSlugLength);
    return DevelopmentAuthProfile {
        QStringLiteral("dev+") + slug + u'@' + emailDomain,
        QStringLiteral("dev_") + slug,
        QStringLiteral("kavelDev123"),
    };
}

} // namespace kavel
