/*
 * Runs the Google flow through the provider port and turns its credential into a sign-in request.
 * signIn checks the client ID, awaits the provider and maps any failure to an AuthError. It then
 * hands the credential to signInRequest, which trims the fields and chooses a username.
 */
#include "core/account/GoogleSignInBridge.h"

#include "core/account/ExternalAuthConfiguration.h"
#include "core/account/ExternalAuthProfileNormalizer.h"
#include "core/account/ProviderSignInErrors.h"

namespace kavel::GoogleSignInBridge {

AuthError map(const ProviderSignInFailure &failure)
{
    return mapProviderSignInFailure(ExternalAuthProvider::google, failure);
}

bool handle(const QUrl &url, GoogleSignInProvider &provider)
{
    return provider.handle(url);
}

QCoro::Task<std::expected<ExternalAuthSignInRequest, AuthError>> signIn(ExternalAuthConfiguration configuration,
                                                                        GoogleSignInProvider &provider)
{
    if (!configuration.googleClientID) {
        // Without a client ID the provider is never asked.
        co_return std::unexpected(AuthError::missingExternalAuthConfiguration(ExternalAuthProvider::google));
    }
    auto credential = co_await provider.signIn(*configuration.googleClientID);
    if (!credential) {
        co_return std::unexpected(map(credential.error()));
    }
    co_return signInRequest(*credential);
}

std::expected<ExternalAuthSignInRequest, AuthError> signInRequest(const GoogleCredential &credential)
{
    const QString idToken = credential.idToken.trimmed();
    // A token made only of whitespace counts as missing.
    if (idToken.isEmpty()) {
        return std::unexpected(AuthError::missingProviderCredential(ExternalAuthProvider::google));
    }
    std::optional<QString> email;
    if (credential.email && !credential.email->trimmed().isEmpty()) {
        email = credential.email->trimmed();
    }
    // The sanitized full name wins; the e-mail, already trimmed or absent here, is used only when
    // the name gives nothing.
    std::optional<QString> username = ExternalAuthProfileNormalizer::sanitizedUsername(credential.fullName);
    if (!username) {
        username = ExternalAuthProfileNormalizer::usernameFromEmail(email);
    }
    return ExternalAuthSignInRequest::google(idToken, email, username);
}

} // namespace kavel::GoogleSignInBridge
