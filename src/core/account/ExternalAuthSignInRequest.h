/*
 * Holds the inputs of one sign-in attempt as a value: a provider plus optional ID token,
 * authorization code, e-mail, username, password and development action. The private constructor
 * sets only the provider, so from outside a request can be made only through the static factories,
 * and it is read back through the const accessors. Equality is defaulted, so two requests are
 * equal only when the provider and every optional match.
 */
#pragma once

#include "core/account/ExternalAuthProvider.h"

#include <QString>

#include <optional>

namespace kavel {

// Which e-mail-and-password development endpoint a request is for.
enum class DevelopmentAuthAction { login, signup };

// Everything the auth service needs to sign a user in; built only through the named constructors.
class ExternalAuthSignInRequest
{
public:
    static ExternalAuthSignInRequest apple(const QString &idToken, const std::optional<QString> &authorizationCode,
                                           const std::optional<QString> &email, const std::optional<QString> &username);
    static ExternalAuthSignInRequest google(const QString &idToken, const std::optional<QString> &email,
                                            const std::optional<QString> &username);
    static ExternalAuthSignInRequest developmentLocal(const QString &email, const QString &username);
    static ExternalAuthSignInRequest developmentLogin(const QString &email, const QString &password);
    static ExternalAuthSignInRequest developmentSignup(const QString &email, const QString &username,
                                                       const QString &password);

    ExternalAuthProvider provider() const { return m_provider; }
    const std::optional<QString> &idToken() const { return m_idToken; }
    // Carried along, never sent anywhere.
    const std::optional<QString> &authorizationCode() const { return m_authorizationCode; }
    const std::optional<QString> &email() const { return m_email; }
    const std::optional<QString> &username() const { return m_username; }
    const std::optional<QString> &password() const { return m_password; }
    const std::optional<DevelopmentAuthAction> &developmentAction() const { return m_developmentAction; }

    // Member-wise comparison: an absent field differs from one holding an empty string.
    friend bool operator==(const ExternalAuthSignInRequest &, const ExternalAuthSignInRequest &) = default;

private:
    // Every optional starts empty, so a field that a factory does not fill reads as std::nullopt.
    explicit ExternalAuthSignInRequest(ExternalAuthProvider provider)
        : m_provider(provider)
    { }

    ExternalAuthProvider m_provider;
    std::optional<QString> m_idToken;
    std::optional<QString> m_authorizationCode;
    std::optional<QString> m_email;
    std::optional<QString> m_username;
    std::optional<QString> m_password;
    std::optional<DevelopmentAuthAction> m_developmentAction;
};

} // namespace kavel
