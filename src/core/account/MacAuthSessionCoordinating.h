#pragma once

#include <QCoro/QCoroTask>

namespace kavel {

// The narrow account interface of the launch sequence, the menu and the panel.
// The account issue adds the current user, the token and failure recovery.
class MacAuthSessionCoordinating
{
public:
    virtual ~MacAuthSessionCoordinating() = default;

    virtual bool isAuthenticated() const = 0;
    virtual bool isRestoringSession() const = 0;
    virtual QCoro::Task<> restoreSession() = 0;
    virtual QCoro::Task<> logout() = 0;
    // Shows the account window unless someone is signed in or a restore is running.
    virtual void showAuthenticationWindowIfNeeded() = 0;
    virtual QCoro::Task<> signOutAndShowAuthentication() = 0;
};

} // namespace kavel
