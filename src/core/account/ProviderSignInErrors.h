#pragma once

#include "core/account/AuthError.h"
#include "core/ports/GoogleSignInProvider.h"

namespace kavel {

// A provider flow's failure: the user's cancellation, or anything else with its description.
inline AuthError mapProviderSignInFailure(ExternalAuthProvider provider, const ProviderSignInFailure &failure)
{
    if (failure.kind == ProviderSignInFailure::Kind::cancelled) {
        return AuthError::providerSignInCancelled(provider);
    }
    return AuthError::networkError(failure.description);
}

} // namespace kavel
