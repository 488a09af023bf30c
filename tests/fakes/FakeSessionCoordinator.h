#pragma once

#include "core/account/MacAuthSessionCoordinating.h"

#include <QList>

namespace kavel::testing {

// An account that is signed in or not as the test says; records the sign-in prompts and recoveries.
class FakeSessionCoordinator : public MacAuthSessionCoordinating
{
public:
    bool authenticated = true;
    // What recovery answers: whether the failure signed the user out.
    bool recoverySignsOut = false;
    int authenticationWindowRequests = 0;
    QList<AuthenticationFailure> recoveries;

    std::optional<User> currentUser() const override { return std::nullopt; }
    bool isAuthenticated() const override { return authenticated; }
    bool isRestoringSession() const override { return false; }
    std::optional<QString> authToken() override { return std::nullopt; }
    QCoro::Task<> restoreSession() override { co_return; }
    QCoro::Task<> logout() override
    {
        authenticated = false;
        co_return;
    }
    void showAuthenticationWindowIfNeeded() override
    {
        if (!authenticated) {
            ++authenticationWindowRequests;
        }
    }
    QCoro::Task<> signOutAndShowAuthentication() override
    {
        authenticated = false;
        ++authenticationWindowRequests;
        co_return;
    }
    QCoro::Task<bool> recoverFromAuthenticationFailure(AuthenticationFailure failure) override
    {
        recoveries.append(failure);
        if (recoverySignsOut && failure.endsSession()) {
            authenticated = false;
            co_return true;
        }
        co_return false;
    }
};

} // namespace kavel::testing
