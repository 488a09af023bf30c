/*
 * Joins the non-blank name parts, each trimmed, with single spaces: prefix, given, middle, family,
 * suffix.
 */
#include "core/account/AppleSignInCredential.h"

#include <QStringList>

namespace kavel {

QString PersonName::formatted() const
{
    QStringList parts;
    for (const auto *part : { &namePrefix, &givenName, &middleName, &familyName, &nameSuffix }) {
        if (*part && !(*part)->trimmed().isEmpty()) {
            parts.append((*part)->trimmed());
        }
    }
    return parts.join(u' ');
}

} // namespace kavel
