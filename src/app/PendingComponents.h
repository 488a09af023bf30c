#pragma once

#include "core/account/MacAuthSessionCoordinating.h"
#include "core/app/LaunchCollaborators.h"
#include "core/app/Logger.h"

namespace kavel {

// Stand-ins the composition root wires until the real components exist. Each says in the log
// that its feature is not available in this build, so nothing pretends to work.
class UnavailableWindow : public WindowPresenting
{
public:
    UnavailableWindow(Logger &logger, QString component);
    void show() override;

private:
    Logger &m_logger;
    QString m_component;
};

class UnavailableSignInURLHandler : public SignInURLHandling
{
public:
    bool handle(const QUrl &) override { return false; }
};

// No account subsystem yet: nobody is ever signed in.
class SignedOutSessionCoordinator : public MacAuthSessionCoordinating
{
public:
    explicit SignedOutSessionCoordinator(Logger &logger);
    std::optional<User> currentUser() const override { return std::nullopt; }
    bool isAuthenticated() const override { return false; }
    bool isRestoringSession() const override { return false; }
    std::optional<QString> authToken() override { return std::nullopt; }
    QCoro::Task<> restoreSession() override;
    QCoro::Task<> logout() override;
    void showAuthenticationWindowIfNeeded() override;
    QCoro::Task<> signOutAndShowAuthentication() override;
    QCoro::Task<bool> recoverFromAuthenticationFailure(AuthenticationFailure) override { co_return false; }

private:
    Logger &m_logger;
};

} // namespace kavel
