#pragma once

#include "core/account/ExternalProviderSessionManaging.h"
#include "core/account/SharedAuthKeychain.h"

#include <QUrl>

#include <memory>

namespace kavel {

class HttpTransport;
class Scheduler;

// The two values the hosted auth client needs.
struct SupabaseExternalAuthConfiguration
{
    std::optional<QUrl> supabaseURL;
    std::optional<QString> supabaseAnonKey;
};

// Drives the hosted auth client; without a complete configuration it holds no client and refuses.
class SupabaseProviderSessionManager : public ExternalProviderSessionManaging
{
public:
    SupabaseProviderSessionManager(SupabaseExternalAuthConfiguration configuration, SharedAuthKeychain keychain,
                                   HttpTransport &transport, Scheduler &scheduler);

    // A client for the configuration, or nothing when the URL or the key is missing.
    static std::shared_ptr<HostedAuthClient> makeClient(const SupabaseExternalAuthConfiguration &configuration,
                                                        const SharedAuthKeychain &keychain, HttpTransport &transport,
                                                        Scheduler &scheduler);
    // The provider named by the application metadata, else by the first known identity.
    static std::optional<ExternalAuthProvider> resolveProvider(const HostedSession &session);

    QCoro::Task<> loadStoredSession() override;
    std::optional<QString> currentAccessToken() const override;
    std::optional<ExternalAuthProvider> currentProvider() const override;
    bool hasSession() const override;
    QCoro::Task<std::expected<ProviderAuthSession, ProviderSessionFailure>>
    signIn(ExternalAuthSignInRequest request) override;
    QCoro::Task<std::expected<ProviderAuthSession, ProviderSessionFailure>> restoreSession() override;
    QCoro::Task<std::expected<void, ProviderSessionFailure>> signOut() override;
    void clearLocalSession() override;

private:
    std::optional<HostedSession> currentSession() const;

    SupabaseExternalAuthConfiguration m_configuration;
    SharedAuthKeychain m_keychain;
    HttpTransport &m_transport;
    Scheduler &m_scheduler;
    // Shared so that an operation in flight keeps its client alive across a clearLocalSession().
    std::shared_ptr<HostedAuthClient> m_client;
};

} // namespace kavel
