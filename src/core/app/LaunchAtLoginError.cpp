/*
 * Gives each error kind its fixed user-facing description; a kind the switch does not handle is
 * treated as unreachable.
 */
#include "core/app/LaunchAtLoginError.h"

namespace kavel {

QString LaunchAtLoginError::errorDescription() const
{
    switch (m_kind) {
    case Kind::unavailable:
        return QStringLiteral("Launch at login is not available in the current environment.");
    }
    Q_UNREACHABLE();
    return QString();
}

} // namespace kavel
