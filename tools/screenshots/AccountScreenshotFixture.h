/*
 * Declares a fixture that owns every fake port and the real account objects built on them. All of
 * them are plain public members, so scenes can reach and adjust any of them. Members are built in
 * declaration order, and several take references to members declared above them. The field order
 * must therefore stay as it is.
 */
#pragma once

#include "FakeAccessibilityApi.h"
#include "FakeHostInfo.h"
#include "FakeHttpTransport.h"
#include "FakeKeychain.h"
#include "FakePreferenceStore.h"
#include "FakeRandom.h"
#include "FakeScheduler.h"
#include "FakeSignInProviders.h"

#include "core/account/AccountSignIn.h"
#include "core/account/AppleSignInProfileStoring.h"
#include "core/account/AuthService.h"
#include "core/account/AuthStateManager.h"
#include "core/account/NoopExternalProviderSessionManager.h"
#include "core/settings/KavelSettings.h"

#include <memory>

namespace kavel {

// An account state over in-memory ports whose backend signs in the development account.
struct AccountScreenshotFixture
{
    testing::FakeScheduler scheduler;
    testing::FakeHttpTransport transport { &scheduler };
    testing::FakeRandom random;
    testing::FakeKeychain keychain;
    testing::FakePreferenceStore sharedGroup;
    testing::FakePreferenceStore preferences;
    testing::FakeHostInfo host;
    testing::FakeGoogleSignInProvider google;
    testing::FakeAppleSignInProvider apple;
    testing::FakeAccessibilityApi accessibility;
    // The Apple profile store and the auth state manager share the sharedGroup store.
    UserDefaultsAppleSignInProfileStore appleProfiles { &sharedGroup };
    KavelSettings settings { preferences, [] { return Language(Language::english); } };
    // Initialised in the constructor's member-init list, after the four ports it takes.
    AuthService service;
    AuthStateManager manager { service, &sharedGroup, host };
    AccountSignIn signIn { manager, google, apple, appleProfiles, host, {}, false };

    AccountScreenshotFixture();
    void signInForDevelopment();
};

} // namespace kavel
