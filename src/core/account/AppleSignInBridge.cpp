/*
 * Turns Apple's sign-in outcome into a sign-in request. The outcome overload maps a failure to an
 * AuthError, or repacks the credential as token bytes and a partial name. The credential overload
 * requires an identity token that decodes as UTF-8. It fills a missing e-mail from the profile
 * store, picks a user name with resolvedUsername, and writes the profile back when it changed.
 */
#include "core/account/AppleSignInBridge.h"

#include "core/account/ExternalAuthProfileNormalizer.h"
#include "core/account/ProviderSignInErrors.h"

#include <QStringDecoder>

namespace kavel::AppleSignInBridge {

namespace {

// Absent text and blank text both become nullopt; " Ann " gives "Ann", and "  " gives nothing.
std::optional<QString> nonEmptyTrimmed(const std::optional<QString> &text)
{
    if (!text) {
        return std::nullopt;
    }
    QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

std::optional<QString> utf8Text(const std::optional<QByteArray> &bytes)
{
    if (!bytes) {
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(*bytes);
    // Invalid UTF-8 discards the whole value rather than keeping replacement characters.
    return utf8.hasError() ? std::nullopt : nonEmptyTrimmed(text);
}

std::optional<QByteArray> utf8Bytes(const std::optional<QString> &text)
{
    return text ? std::optional<QByteArray>(text->toUtf8()) : std::nullopt;
}

} // namespace

QStringList requestedScopes()
{
    return { QStringLiteral("name"), QStringLiteral("email") };
}

AuthError map(const ProviderSignInFailure &failure)
{
    return mapProviderSignInFailure(ExternalAuthProvider::apple, failure);
}

std::expected<ExternalAuthSignInRequest, AuthError>
signInRequest(const std::expected<AppleCredential, ProviderSignInFailure> &outcome,
              AppleSignInProfileStoring &profileStore)
{
    if (!outcome) {
        return std::unexpected(map(outcome.error()));
    }
    std::optional<PersonName> fullName;
    // A name is built only from the given and family names; the other parts stay empty.
    if (outcome->givenName || outcome->familyName) {
        fullName = PersonName { std::nullopt, outcome->givenName, std::nullopt, outcome->familyName, std::nullopt };
    }
    const AppleSignInCredential credential {
        outcome->user,
        outcome->identityToken.isEmpty() ? std::nullopt : utf8Bytes(outcome->identityToken),
        utf8Bytes(outcome->authorizationCode),
        outcome->email,
        fullName,
    };
    return signInRequest(credential, profileStore);
}

std::optional<QString> resolvedUsername(const AppleSignInCredential &credential,
                                        const std::optional<AppleSignInProfile> &storedProfile)
{
    using namespace ExternalAuthProfileNormalizer;
    if (credential.fullName) {
        // The precedence is: the sanitized full name, then the stored user name, then a name from
        // the credential's e-mail, falling back to the stored e-mail.
        if (auto name = nonEmptyTrimmed(sanitizedUsername(credential.fullName->formatted()))) {
            return name;
        }
    }
    if (storedProfile) {
        if (auto name = nonEmptyTrimmed(storedProfile->username)) {
            return name;
        }
    }
    const std::optional<QString> email = credential.email ? credential.email
        : storedProfile                                   ? storedProfile->email
                                                          : std::nullopt;
    return nonEmptyTrimmed(usernameFromEmail(email));
}

std::expected<ExternalAuthSignInRequest, AuthError> signInRequest(const AppleSignInCredential &credential,
                                                                  AppleSignInProfileStoring &profileStore)
{
    const auto idToken = utf8Text(credential.identityTokenData);
    if (!idToken) {
        return std::unexpected(AuthError::missingProviderCredential(ExternalAuthProvider::apple));
    }
    const std::optional<AppleSignInProfile> stored = profileStore.profile(credential.userID);
    std::optional<QString> email = nonEmptyTrimmed(credential.email);
    if (!email && stored) {
        email = stored->email;
    }
    const std::optional<QString> username = resolvedUsername(credential, stored);
    const AppleSignInProfile resolved { email, username };
    // A missing stored profile compares as a default one, so the store is written only when the
    // result differs.
    if (resolved != stored.value_or(AppleSignInProfile {})) {
        profileStore.save(resolved, credential.userID);
    }
    // The authorization code may be absent; the token is the only required part.
    return ExternalAuthSignInRequest::apple(*idToken, utf8Text(credential.authorizationCodeData), email, username);
}

} // namespace kavel::AppleSignInBridge
