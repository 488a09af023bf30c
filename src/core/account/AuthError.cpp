/*
 * Builds AuthError values through one factory per payload case; each factory sets only its own
 * payload field and leaves the rest at their defaults. Each kind maps to a technical description,
 * a user text and two flags. Equality is over every field, so providerSignInCancelled(apple) and
 * providerSignInCancelled(google) differ.
 */
#include "core/account/AuthError.h"

namespace kavel {

// The message shows only in errorDescription; the user text for this kind ignores it.
AuthError AuthError::networkError(const QString &message)
{
    AuthError error(Kind::networkError);
    error.m_message = message;
    return error;
}

AuthError AuthError::validationFailed(const QStringList &messages)
{
    AuthError error(Kind::validationFailed);
    error.m_messages = messages;
    return error;
}

AuthError AuthError::serverError(int status)
{
    AuthError error(Kind::serverError);
    error.m_status = status;
    return error;
}

AuthError AuthError::decodingError(const QString &message)
{
    AuthError error(Kind::decodingError);
    error.m_message = message;
    return error;
}

// The provider is stored only by the three provider factories; every other kind keeps the default,
// apple.
AuthError AuthError::missingProviderCredential(ExternalAuthProvider provider)
{
    AuthError error(Kind::missingProviderCredential);
    error.m_provider = provider;
    return error;
}

AuthError AuthError::missingExternalAuthConfiguration(ExternalAuthProvider provider)
{
    AuthError error(Kind::missingExternalAuthConfiguration);
    error.m_provider = provider;
    return error;
}

AuthError AuthError::providerSignInCancelled(ExternalAuthProvider provider)
{
    AuthError error(Kind::providerSignInCancelled);
    error.m_provider = provider;
    return error;
}

AuthError AuthError::keychainError(const QString &message)
{
    AuthError error(Kind::keychainError);
    error.m_message = message;
    return error;
}

AuthError AuthError::of(Kind kind)
{
    return AuthError(kind);
}

QString AuthError::errorDescription() const
{
    // Computed for every kind, but used only by the three provider kinds.
    const QString provider = ExternalAuthProviders::displayName(m_provider);
    switch (m_kind) {
    case Kind::networkError:
        return QStringLiteral("Network error: ") + m_message;
    case Kind::validationFailed:
        // Example: {"a","b"} gives "a, b"; an empty list gives an empty text.
        return m_messages.join(QStringLiteral(", "));
    case Kind::serverError:
        // Example: 503 gives "Server error (503)".
        return QStringLiteral("Server error (%1)").arg(m_status);
    case Kind::decodingError:
        return QStringLiteral("Failed to parse response: ") + m_message;
    case Kind::missingProviderCredential:
        return QStringLiteral("Missing credentials for ") + provider;
    case Kind::missingExternalAuthConfiguration:
        return provider + QStringLiteral(" sign-in is not configured");
    case Kind::providerSignInCancelled:
        return provider + QStringLiteral(" sign-in was cancelled");
    case Kind::keychainError:
        return QStringLiteral("Keychain error: ") + m_message;
    case Kind::noInternetConnection:
        return QStringLiteral("No internet connection");
    case Kind::timeout:
        return QStringLiteral("Request timed out");
    case Kind::invalidCredentials:
        return QStringLiteral("Invalid email or password");
    case Kind::emailAlreadyRegistered:
        return QStringLiteral("Email already registered");
    case Kind::usernameAlreadyTaken:
        return QStringLiteral("Username already taken");
    case Kind::unauthorized:
        return QStringLiteral("Not authorized");
    case Kind::serviceUnavailable:
        return QStringLiteral("Service unavailable");
    case Kind::invalidResponse:
        return QStringLiteral("Invalid response from server");
    case Kind::notAuthenticated:
        return QStringLiteral("Not authenticated");
    case Kind::tokenExpired:
        return QStringLiteral("Session expired");
    case Kind::unsupportedDevelopmentAuthRequest:
        return QStringLiteral("Unsupported development auth request");
    }
    // Reached only if m_kind holds a value outside the enum.
    return {};
}

QString AuthError::userFriendlyMessage() const
{
    switch (m_kind) {
    case Kind::networkError:
        return QStringLiteral("Network error. Please check your connection.");
    case Kind::validationFailed:
        // Only the first message reaches the user; an empty list falls back to the general text.
        return m_messages.isEmpty() ? QStringLiteral("Please check your input and try again.") : m_messages.first();
    case Kind::serverError:
        return QStringLiteral("Server error. Please try again later.");
    case Kind::decodingError:
    // Decoding failures and invalid responses show the same text.
    case Kind::invalidResponse:
        return QStringLiteral("Unexpected response. Please try again.");
    case Kind::missingProviderCredential:
        return QStringLiteral("The selected sign-in provider did not return usable credentials.");
    case Kind::missingExternalAuthConfiguration:
        return QStringLiteral("External sign-in is unavailable until Supabase settings are configured.");
    case Kind::providerSignInCancelled:
        return QStringLiteral("Sign-in was cancelled before Tornic received provider credentials.");
    case Kind::keychainError:
        return QStringLiteral("Failed to save credentials securely.");
    case Kind::noInternetConnection:
        return QStringLiteral("No internet connection. Please check your network.");
    case Kind::timeout:
        return QStringLiteral("Request timed out. Please try again.");
    case Kind::invalidCredentials:
        return QStringLiteral("Invalid email or password. Please try again.");
    case Kind::emailAlreadyRegistered:
        return QStringLiteral("This email is already registered. Try logging in instead.");
    case Kind::usernameAlreadyTaken:
        return QStringLiteral("This username is already taken. Please choose another.");
    case Kind::unauthorized:
    // unauthorized and tokenExpired share the session-expired text; notAuthenticated has its own.
    case Kind::tokenExpired:
        return QStringLiteral("Your session has expired. Please log in again.");
    case Kind::serviceUnavailable:
        return QStringLiteral("Service temporarily unavailable. Try again later.");
    case Kind::notAuthenticated:
        return QStringLiteral("Please log in to continue.");
    case Kind::unsupportedDevelopmentAuthRequest:
        return QStringLiteral("Development sign-in is missing required local credentials.");
    }
    return {};
}

bool AuthError::isRetryable() const
{
    // Five kinds are retryable; default makes any other kind, including a new one, not retryable.
    switch (m_kind) {
    case Kind::networkError:
    case Kind::serverError:
    case Kind::noInternetConnection:
    case Kind::timeout:
    case Kind::serviceUnavailable:
        return true;
    default:
        return false;
    }
}

bool AuthError::requiresReauthentication() const
{
    // These three kinds overlap none of the retryable ones.
    return m_kind == Kind::unauthorized || m_kind == Kind::notAuthenticated || m_kind == Kind::tokenExpired;
}

} // namespace kavel
