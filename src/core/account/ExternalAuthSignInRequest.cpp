/*
 * Builds sign-in requests through one factory per way of signing in. Each factory fixes the
 * provider through the constructor and fills only the fields its route uses. Apple and Google
 * carry the provider's identity token, and Apple also takes an optional authorization code. The
 * three development factories carry no token and are told apart by the development action:
 * developmentLocal leaves it at its default, while the other two set login or signup.
 */
#include "core/account/ExternalAuthSignInRequest.h"

namespace kavel {

ExternalAuthSignInRequest ExternalAuthSignInRequest::apple(const QString &idToken,
                                                           const std::optional<QString> &authorizationCode,
                                                           const std::optional<QString> &email,
                                                           const std::optional<QString> &username)
{
    ExternalAuthSignInRequest request(ExternalAuthProvider::apple);
    request.m_idToken = idToken;
    request.m_authorizationCode = authorizationCode;
    request.m_email = email;
    request.m_username = username;
    return request;
}

ExternalAuthSignInRequest ExternalAuthSignInRequest::google(const QString &idToken, const std::optional<QString> &email,
                                                            const std::optional<QString> &username)
{
    ExternalAuthSignInRequest request(ExternalAuthProvider::google);
    request.m_idToken = idToken;
    request.m_email = email;
    request.m_username = username;
    return request;
}

// Used by signInForLocalDevelopment with the host-derived profile; no password is set, so that
// profile's password never reaches the request here.
ExternalAuthSignInRequest ExternalAuthSignInRequest::developmentLocal(const QString &email, const QString &username)
{
    ExternalAuthSignInRequest request(ExternalAuthProvider::developmentMock);
    request.m_email = email;
    request.m_username = username;
    return request;
}

ExternalAuthSignInRequest ExternalAuthSignInRequest::developmentLogin(const QString &email, const QString &password)
{
    // Login sends only the e-mail and password, and the username stays unset.
    ExternalAuthSignInRequest request(ExternalAuthProvider::developmentMock);
    request.m_email = email;
    request.m_password = password;
    request.m_developmentAction = DevelopmentAuthAction::login;
    return request;
}

ExternalAuthSignInRequest ExternalAuthSignInRequest::developmentSignup(const QString &email, const QString &username,
                                                                       const QString &password)
{
    ExternalAuthSignInRequest request(ExternalAuthProvider::developmentMock);
    request.m_email = email;
    request.m_username = username;
    request.m_password = password;
    request.m_developmentAction = DevelopmentAuthAction::signup;
    return request;
}

} // namespace kavel
