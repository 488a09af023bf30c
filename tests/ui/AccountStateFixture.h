#pragma once

#include "../core/account/AuthServiceFixture.h"

#include "FakeHostInfo.h"
#include "FakePreferenceStore.h"
#include "TaskProbe.h"

#include "core/account/AuthStateManager.h"

namespace kavel::testing {

// The real account state over a scripted backend: signed out, restoring, or signed in as "dev_x".
struct AccountStateFixture : AuthServiceFixture
{
    FakePreferenceStore sharedGroup;
    FakeHostInfo host;
    std::unique_ptr<AuthStateManager> manager;

    AccountStateFixture() { rebuildManager(); }

    void rebuildManager()
    {
        manager.reset();
        manager = std::make_unique<AuthStateManager>(*service, &sharedGroup, host);
    }
    void signIn()
    {
        server.on(external, 200, authResponse);
        TaskProbe signedIn(manager->signInForLocalDevelopment());
        finishWaits();
    }
    // A stored session whose check with the backend is still under way; builds a new manager.
    void startRestoring()
    {
        storeLegacy("dev-token");
        rebuildManager();
        server.on(me, 200, meBody, std::chrono::seconds(30));
        manager->restoreSession();
    }
};

} // namespace kavel::testing
