/*
 * Declares a session manager that holds no state: its queries answer empty or false, clearing does
 * nothing, and loadStoredSession keeps the base class's empty default. The three coroutines are
 * defined in the matching source.
 */
#pragma once

#include "core/account/ExternalProviderSessionManaging.h"

namespace kavel {

// A manager without a hosted service: holds nothing and refuses every sign-in.
class NoopExternalProviderSessionManager : public ExternalProviderSessionManaging
{
public:
    std::optional<QString> currentAccessToken() const override { return std::nullopt; }
    std::optional<ExternalAuthProvider> currentProvider() const override { return std::nullopt; }
    bool hasSession() const override { return false; }
    QCoro::Task<std::expected<ProviderAuthSession, ProviderSessionFailure>>
    signIn(ExternalAuthSignInRequest request) override;
    QCoro::Task<std::expected<ProviderAuthSession, ProviderSessionFailure>> restoreSession() override;
    QCoro::Task<std::expected<void, ProviderSessionFailure>> signOut() override;
    // Nothing is stored, so there is nothing to clear.
    void clearLocalSession() override { }
};

} // namespace kavel
