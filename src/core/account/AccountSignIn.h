#pragma once

#include "core/account/ExternalAuthConfiguration.h"

namespace kavel {

class AppleSignInProfileStoring;
class AppleSignInProvider;
class AuthStateManager;
class GoogleSignInProvider;
class HostInfo;

// What every sign-in view works with. The composition root builds one; it outlives the views.
struct AccountSignIn
{
    AuthStateManager &stateManager;
    GoogleSignInProvider &google;
    AppleSignInProvider &apple;
    AppleSignInProfileStoring &appleProfiles;
    // Host name for the development account, environment for the interface-test overrides.
    const HostInfo &host;
    ExternalAuthConfiguration configuration;
    // Apple's browser flow needs a redirect relay; without one the button reports the missing setup.
    bool appleConfigured = false;
};

} // namespace kavel
