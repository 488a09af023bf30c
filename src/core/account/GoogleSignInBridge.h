#pragma once

#include "core/account/AuthError.h"
#include "core/account/ExternalAuthSignInRequest.h"
#include "core/ports/GoogleSignInProvider.h"

#include <QCoro/QCoroTask>

#include <expected>

namespace kavel {

struct ExternalAuthConfiguration;

// Runs Google's sign-in through the provider port and turns its answer into a sign-in request.
namespace GoogleSignInBridge {
QCoro::Task<std::expected<ExternalAuthSignInRequest, AuthError>> signIn(ExternalAuthConfiguration configuration,
                                                                        GoogleSignInProvider &provider);
// Hands an opened URL to the flow in progress.
bool handle(const QUrl &url, GoogleSignInProvider &provider);
std::expected<ExternalAuthSignInRequest, AuthError> signInRequest(const GoogleCredential &credential);
AuthError map(const ProviderSignInFailure &failure);
} // namespace GoogleSignInBridge

} // namespace kavel
