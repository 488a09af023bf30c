#pragma once

#include "core/account/ExternalAuthProvider.h"

#include <QString>
#include <QStringList>

namespace kavel {

// The one error of every account operation; each case has a fixed description and a text for people.
class AuthError
{
public:
    enum class Kind {
        networkError,
        validationFailed,
        serverError,
        decodingError,
        missingProviderCredential,
        missingExternalAuthConfiguration,
        providerSignInCancelled,
        keychainError,
        noInternetConnection,
        timeout,
        invalidCredentials,
        emailAlreadyRegistered,
        usernameAlreadyTaken,
        unauthorized,
        serviceUnavailable,
        invalidResponse,
        notAuthenticated,
        tokenExpired,
        unsupportedDevelopmentAuthRequest,
    };

    static AuthError networkError(const QString &message);
    static AuthError validationFailed(const QStringList &messages);
    static AuthError serverError(int status);
    static AuthError decodingError(const QString &message);
    static AuthError missingProviderCredential(ExternalAuthProvider provider);
    static AuthError missingExternalAuthConfiguration(ExternalAuthProvider provider);
    static AuthError providerSignInCancelled(ExternalAuthProvider provider);
    static AuthError keychainError(const QString &message);
    // A case without payload.
    static AuthError of(Kind kind);

    Kind kind() const { return m_kind; }
    QString errorDescription() const;
    QString userFriendlyMessage() const;
    // Transient failures that a new attempt may cure.
    bool isRetryable() const;
    // Failures that mean the local session is gone.
    bool requiresReauthentication() const;

    friend bool operator==(const AuthError &, const AuthError &) = default;

private:
    explicit AuthError(Kind kind)
        : m_kind(kind)
    { }

    Kind m_kind;
    QString m_message;
    QStringList m_messages;
    int m_status = 0;
    ExternalAuthProvider m_provider = ExternalAuthProvider::apple;
};

} // namespace kavel
