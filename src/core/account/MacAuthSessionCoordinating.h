#pragma once

#include "core/account/AuthenticationFailure.h"
#include "core/account/User.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace kavel {

// The narrow account interface of the launch sequence, the menu and the panel.
class MacAuthSessionCoordinating
{
public:
    virtual ~MacAuthSessionCoordinating() = default;

    virtual std::optional<User> currentUser() const = 0;
    virtual bool isAuthenticated() const = 0;
    virtual bool isRestoringSession() const = 0;
    // The best token available without network.
    virtual std::optional<QString> authToken() = 0;
    virtual QCoro::Task<> restoreSession() = 0;
    virtual QCoro::Task<> logout() = 0;
    // Shows the account window unless someone is signed in or a restore is running.
    virtual void showAuthenticationWindowIfNeeded() = 0;
    virtual QCoro::Task<> signOutAndShowAuthentication() = 0;
    // Signs out when the failure means the session is gone; answers whether it did.
    virtual QCoro::Task<bool> recoverFromAuthenticationFailure(AuthenticationFailure failure) = 0;
};

} // namespace kavel
