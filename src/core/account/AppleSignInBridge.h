#pragma once

#include "core/account/AppleSignInCredential.h"
#include "core/account/AppleSignInProfileStoring.h"
#include "core/account/AuthError.h"
#include "core/account/ExternalAuthSignInRequest.h"
#include "core/ports/AppleSignInProvider.h"

#include <QStringList>

#include <expected>

namespace kavel {

// Turns what Apple's sign-in hands back into a sign-in request, filling in the e-mail and user
// name remembered from earlier sign-ins.
namespace AppleSignInBridge {
// The scopes a sign-in asks for: full name, then e-mail. No nonce and no state.
QStringList requestedScopes();
std::expected<ExternalAuthSignInRequest, AuthError>
signInRequest(const std::expected<AppleCredential, ProviderSignInFailure> &outcome,
              AppleSignInProfileStoring &profileStore);
std::expected<ExternalAuthSignInRequest, AuthError> signInRequest(const AppleSignInCredential &credential,
                                                                  AppleSignInProfileStoring &profileStore);
std::optional<QString> resolvedUsername(const AppleSignInCredential &credential,
                                        const std::optional<AppleSignInProfile> &storedProfile);
AuthError map(const ProviderSignInFailure &failure);
} // namespace AppleSignInBridge

} // namespace kavel
