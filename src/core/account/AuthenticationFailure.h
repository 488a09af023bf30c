#pragma once

#include "core/account/AuthError.h"

#include <QString>

#include <optional>

namespace kavel {

// A failure handed to session recovery: an AuthError, or another subsystem's error named by its
// type and by the case name it prints as (for example "AccountUsageServiceError", "unauthorized").
struct AuthenticationFailure
{
    std::optional<AuthError> authError;
    QString typeName;
    QString caseName;

    static AuthenticationFailure from(const AuthError &error) { return { error, {}, {} }; }
    static AuthenticationFailure fromError(QString typeName, QString caseName)
    {
        return { std::nullopt, std::move(typeName), std::move(caseName) };
    }

    // True when the failure means the user's session is gone.
    bool endsSession() const
    {
        if (authError) {
            return authError->requiresReauthentication();
        }
        return typeName.contains(QStringLiteral("AccountUsageServiceError"))
            && (caseName == QStringLiteral("unauthorized") || caseName == QStringLiteral("notAuthenticated"));
    }
};

} // namespace kavel
