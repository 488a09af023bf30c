#pragma once

#include <QString>

#include <optional>

namespace kavel {

// The claims of an OpenID Connect identity token that the sign-in flows pass on. The signature is
// not checked here: the hosted authentication service verifies the token when it is exchanged.
struct IdentityTokenClaims
{
    QString subject;
    std::optional<QString> email;
    std::optional<QString> name;
    std::optional<QString> givenName;
    std::optional<QString> familyName;
    std::optional<QString> nonce;

    // Absent when the token is not a JWT with a JSON payload.
    static std::optional<IdentityTokenClaims> decode(const QString &token);
};

} // namespace kavel
