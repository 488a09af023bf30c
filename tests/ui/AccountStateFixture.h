#pragma once

#include "account/SignInFixture.h"

namespace kavel::testing {

// The real account state over a scripted backend: signed out, restoring, or signed in as "dev_x".
struct AccountStateFixture : SignInFixture
{
    // A stored session whose check with the backend is still under way; builds a new account state.
    void startRestoring()
    {
        signIn.reset();
        manager.reset();
        storeLegacy("dev-token");
        manager = std::make_unique<AuthStateManager>(*service, &sharedGroup, host);
        signIn = std::make_unique<AccountSignIn>(
            AccountSignIn { *manager, google, apple, appleProfiles, host, ExternalAuthConfiguration {}, true });
        server.on(me, 200, meBody, std::chrono::seconds(30));
        manager->restoreSession();
    }
};

} // namespace kavel::testing
