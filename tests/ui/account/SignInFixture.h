/*
 * Gives UI tests a real AuthStateManager and AccountSignIn over the scripted server of
 * AuthServiceFixture, with fake Google and Apple flows the test completes or cancels. The
 * constructor stores the host environment before the manager is built, so the manager and sign-in
 * see those variables. A Google client identifier is always configured, and Apple's configuration
 * follows the flag. The free helpers find widgets by text or object name for the tests.
 */
#pragma once

#include "AccountTestSupport.h"
#include "AuthServiceFixture.h"

#include "FakeHostInfo.h"
#include "FakePreferenceStore.h"
#include "FakeSignInProviders.h"

#include "core/account/AccountSessionPresenting.h"
#include "core/account/AccountSignIn.h"
#include "core/account/AppleSignInProfileStoring.h"
#include "core/account/AuthStateManager.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

namespace kavel::testing {

// The account state over a scripted backend, with provider flows the test steers.
struct SignInFixture : AuthServiceFixture
{
    FakePreferenceStore sharedGroup;
    FakeHostInfo host;
    FakeGoogleSignInProvider google;
    FakeAppleSignInProvider apple;
    UserDefaultsAppleSignInProfileStore appleProfiles { &sharedGroup };
    std::unique_ptr<AuthStateManager> manager;
    std::unique_ptr<AccountSignIn> signIn;

    // Tests pass variables such as the sign-in overrides through environment, and false for
    // appleConfigured to model a missing relay.
    explicit SignInFixture(QMap<QString, QString> environment = {}, bool appleConfigured = true)
    {
        host.env = std::move(environment);
        manager = std::make_unique<AuthStateManager>(*service, &sharedGroup, host);
        ExternalAuthConfiguration configuration;
        configuration.googleClientID = QStringLiteral("client-id");
        signIn = std::make_unique<AccountSignIn>(
            AccountSignIn { *manager, google, apple, appleProfiles, host, configuration, appleConfigured });
    }
    void answerDevelopmentSignIn() { server.on(external, 200, authResponse); }
    // Scripts the backend answer and then signs in, so the manager is authenticated as the
    // scripted development user.
    void signInForDevelopment()
    {
        answerDevelopmentSignIn();
        start(manager->signInForLocalDevelopment());
        // A failure here returns from this helper only; the calling test records it and goes on to
        // its own checks.
        QVERIFY(manager->isAuthenticated());
    }
};

// Counts show and close calls in place of a real account window.
class RecordingAccountWindow : public AccountSessionPresenting
{
public:
    void show() override { ++shown; }
    void close() override { ++closed; }
    int shown = 0;
    int closed = 0;
};

inline QAbstractButton *button(const QWidget &root, const QString &text)
{
    // Returns the first match, or null when there is none; callers dereference the result
    // directly.
    for (QAbstractButton *candidate : root.findChildren<QAbstractButton *>()) {
        if (candidate->text() == text || candidate->objectName() == text) {
            return candidate;
        }
    }
    return nullptr;
}

// Whether a label with exactly this text is on screen.
inline bool showsText(const QWidget &root, const QString &text)
{
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisible()) {
            return true;
        }
    }
    return false;
}

} // namespace kavel::testing
