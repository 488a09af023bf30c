#pragma once

#include "core/account/AuthError.h"
#include "core/account/AuthModels.h"
#include "core/account/ExternalAuthSignInRequest.h"
#include "core/ports/HostedAuthClient.h"

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>
#include <variant>

namespace kavel {

// A manager's failure: its own AuthError, or the hosted client's failure passed on as it came.
using ProviderSessionFailure = std::variant<AuthError, HostedAuthFailure>;

// The session with the hosted auth service that Apple and Google sign-ins are exchanged for.
class ExternalProviderSessionManaging
{
public:
    virtual ~ExternalProviderSessionManaging() = default;

    // Reads the session an earlier process kept; until it has, hasSession() is false.
    virtual QCoro::Task<> loadStoredSession() { co_return; }
    // The local session's access token, without refreshing.
    virtual std::optional<QString> currentAccessToken() const = 0;
    virtual std::optional<ExternalAuthProvider> currentProvider() const = 0;
    virtual bool hasSession() const = 0;
    virtual QCoro::Task<std::expected<ProviderAuthSession, ProviderSessionFailure>>
    signIn(ExternalAuthSignInRequest request) = 0;
    // The stored session, refreshed when needed.
    virtual QCoro::Task<std::expected<ProviderAuthSession, ProviderSessionFailure>> restoreSession() = 0;
    virtual QCoro::Task<std::expected<void, ProviderSessionFailure>> signOut() = 0;
    // Forgets the session here, on disk and in memory, without telling the service.
    virtual void clearLocalSession() = 0;
};

} // namespace kavel
