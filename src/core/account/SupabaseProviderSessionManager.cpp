/*
 * Adapts the hosted auth client to the provider-session interface the rest of the app uses. Each
 * asynchronous operation first copies m_client into a local shared pointer, so a
 * clearLocalSession() that swaps the client during an await leaves the running operation on the
 * client it started with. When the configuration lacks a URL or key, m_client is null: sign-in and
 * restore then fail, sign-out succeeds, and the queries report no session. The provider handed
 * back to callers is worked out from the session's own data by resolveProvider.
 */
#include "core/account/SupabaseProviderSessionManager.h"

#include "core/account/JsonFields.h"
#include "core/account/SupabaseAuthClient.h"

namespace kavel {

// m_client is initialised last, from members already set above; this relies on m_client being
// declared after the configuration, keychain, transport and scheduler.
SupabaseProviderSessionManager::SupabaseProviderSessionManager(SupabaseExternalAuthConfiguration configuration,
                                                               SharedAuthKeychain keychain, HttpTransport &transport,
                                                               Scheduler &scheduler)
    : m_configuration(std::move(configuration))
    , m_keychain(std::move(keychain))
    , m_transport(transport)
    , m_scheduler(scheduler)
    , m_client(makeClient(m_configuration, m_keychain, m_transport, m_scheduler))
{ }

std::shared_ptr<HostedAuthClient>
SupabaseProviderSessionManager::makeClient(const SupabaseExternalAuthConfiguration &configuration,
                                           const SharedAuthKeychain &keychain, HttpTransport &transport,
                                           Scheduler &scheduler)
{
    // Both values must be present; a URL with no anon key still gives a null client, which every
    // operation treats as an incomplete configuration.
    if (!configuration.supabaseURL || !configuration.supabaseAnonKey) {
        return nullptr;
    }
    // Each client gets a fresh SharedAuthLocalStorage over the same keychain, so a client rebuilt
    // by clearLocalSession() reads and writes the same stored entry.
    return std::make_shared<SupabaseAuthClient>(*configuration.supabaseURL, *configuration.supabaseAnonKey,
                                                SharedAuthLocalStorage(keychain), transport, scheduler);
}

std::optional<ExternalAuthProvider> SupabaseProviderSessionManager::resolveProvider(const HostedSession &session)
{
    // The metadata entry wins only when it is a string that fromRawValue recognises; a non-string
    // or unknown value falls through to the identity list instead of failing.
    const auto metadataProvider = session.appMetadata.find("provider");
    if (metadataProvider != session.appMetadata.end() && metadataProvider->is_string()) {
        if (auto provider
            = ExternalAuthProviders::fromRawValue(JsonFields::fromStd(metadataProvider->get<std::string>()))) {
            return provider;
        }
    }
    // Identities are tried in list order, so an unrecognised first entry is skipped and the first
    // recognised one is returned.
    for (const QString &identity : session.identityProviders) {
        if (auto provider = ExternalAuthProviders::fromRawValue(identity)) {
            return provider;
        }
    }
    return std::nullopt;
}

QCoro::Task<> SupabaseProviderSessionManager::loadStoredSession()
{
    // The local copy keeps this client alive across the await even if m_client is replaced
    // meanwhile.
    const std::shared_ptr<HostedAuthClient> client = m_client;
    if (client) {
        co_await client->loadStoredSession();
    }
}

std::optional<HostedSession> SupabaseProviderSessionManager::currentSession() const
{
    if (!m_client) {
        return std::nullopt;
    }
    return m_client->currentSession();
}

std::optional<QString> SupabaseProviderSessionManager::currentAccessToken() const
{
    const auto session = currentSession();
    return session ? std::optional<QString>(session->accessToken) : std::nullopt;
}

std::optional<ExternalAuthProvider> SupabaseProviderSessionManager::currentProvider() const
{
    const auto session = currentSession();
    return session ? resolveProvider(*session) : std::nullopt;
}

bool SupabaseProviderSessionManager::hasSession() const
{
    return currentSession().has_value();
}

QCoro::Task<std::expected<ProviderAuthSession, ProviderSessionFailure>>
SupabaseProviderSessionManager::signIn(ExternalAuthSignInRequest request)
{
    const std::shared_ptr<HostedAuthClient> client = m_client;
    if (!client) {
        // The checks run in this order: configuration, then a credential, then the
        // development-mock refusal. So a mock request with no token reports the missing
        // credential.
        co_return std::unexpected(AuthError::missingExternalAuthConfiguration(request.provider()));
    }
    if (!request.idToken()) {
        co_return std::unexpected(AuthError::missingProviderCredential(request.provider()));
    }
    if (request.provider() == ExternalAuthProvider::developmentMock) {
        co_return std::unexpected(AuthError::of(AuthError::Kind::unsupportedDevelopmentAuthRequest));
    }
    // The provider goes over the wire as its raw value, and no nonce is ever sent.
    auto session = co_await client->signInWithIdToken(ExternalAuthProviders::rawValue(request.provider()),
                                                      *request.idToken(), std::nullopt);
    if (!session) {
        co_return std::unexpected(session.error());
    }
    // Unlike restoreSession, an unresolvable provider falls back to the one the caller asked for.
    co_return ProviderAuthSession { resolveProvider(*session).value_or(request.provider()), session->accessToken };
}

QCoro::Task<std::expected<ProviderAuthSession, ProviderSessionFailure>> SupabaseProviderSessionManager::restoreSession()
{
    const std::shared_ptr<HostedAuthClient> client = m_client;
    if (!client) {
        // Without a client there is nothing to restore, so this reports not-authenticated rather
        // than a configuration error.
        co_return std::unexpected(AuthError::of(AuthError::Kind::notAuthenticated));
    }
    auto session = co_await client->validSession();
    if (!session) {
        co_return std::unexpected(session.error());
    }
    const auto provider = resolveProvider(*session);
    // A restored session has no request to fall back on, so one naming no known provider is
    // rejected as an invalid response.
    if (!provider) {
        co_return std::unexpected(AuthError::of(AuthError::Kind::invalidResponse));
    }
    co_return ProviderAuthSession { *provider, session->accessToken };
}

QCoro::Task<std::expected<void, ProviderSessionFailure>> SupabaseProviderSessionManager::signOut()
{
    const std::shared_ptr<HostedAuthClient> client = m_client;
    if (!client) {
        // With no client there is no session to end, so sign-out counts as done.
        co_return {};
    }
    auto result = co_await client->signOut();
    if (!result) {
        co_return std::unexpected(result.error());
    }
    co_return {};
}

void SupabaseProviderSessionManager::clearLocalSession()
{
    // The old client is retired before the stored entry is removed and a replacement is built; an
    // operation still holding the old pointer keeps running on it.
    if (m_client) {
        m_client->retire();
    }
    // Not awaited: the keychain runs its operations in order, so a later store lands after it.
    (void)m_keychain.remove(QString(SupabaseAuthClient::sessionStorageKey));
    // The replacement is built from the same configuration, so it is null again when that
    // configuration is incomplete.
    m_client = makeClient(m_configuration, m_keychain, m_transport, m_scheduler);
}

} // namespace kavel
