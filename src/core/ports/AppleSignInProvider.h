#pragma once

#include "core/ports/GoogleSignInProvider.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>

namespace kavel {

struct AppleCredential
{
    QString user;
    QString identityToken;
    std::optional<QString> authorizationCode;
    std::optional<QString> email;
    std::optional<QString> givenName;
    std::optional<QString> familyName;
    QString nonce;
};

// Presents Apple's sign-in and completes once.
class AppleSignInProvider
{
public:
    virtual ~AppleSignInProvider() = default;

    virtual QCoro::Task<std::expected<AppleCredential, ProviderSignInFailure>> signIn(QString nonceHash) = 0;
    // Ends a flow still waiting for the browser as cancelled; nothing when none waits.
    virtual void cancel() = 0;
};

} // namespace kavel
