/*
 * Implements the single-attempt half of AuthRequestRunner and the mappings that turn transport
 * failures, HTTP error bodies and hosted-session failures into AuthError values. send awaits the
 * transport once and classifies the outcome. The retry loop in executeRequest calls send
 * repeatedly and sleeps for calculateBackoffDelay between attempts. For error bodies, the
 * backend's structured code is tried first, then keywords in the lower-cased message, then the
 * status alone.
 */
#include "core/account/AuthRequestRunner.h"

#include "core/account/APIErrorResponse.h"

#include <cmath>

namespace kavel {

AuthRequestRunner::AuthRequestRunner(HttpTransport &transport, Scheduler &scheduler, Random &random)
    : m_transport(transport)
    , m_scheduler(scheduler)
    , m_random(random)
{ }

// The request is moved into the transport, so executeRequest hands each attempt its own copy. Any
// status below 400, 3xx included, counts as success.
QCoro::Task<std::expected<HttpResponse, AuthError>> AuthRequestRunner::send(HttpRequest request)
{
    auto result = co_await m_transport.send(std::move(request));
    if (!result) {
        co_return std::unexpected(classifyURLError(result.error()));
    }
    if (result->status >= 400) {
        co_return std::unexpected(parseErrorResponse(result->body, result->status));
    }
    co_return std::move(*result);
}

// The jitter is drawn from m_random between -0.2 and 0.2. Attempt 1 gives 1000 ms × (1 ± 0.2), so
// 800 to 1200 ms. Attempt 2 gives 2000 ms × (1 ± 0.2), so 1600 to 2400 ms. With maxRetryAttempts
// at 3, only attempts 1 and 2 ever sleep. llround rounds to the nearest millisecond.
std::chrono::milliseconds AuthRequestRunner::calculateBackoffDelay(int attempt)
{
    const double jitter = m_random.uniform(-AuthConfig::retryJitter, AuthConfig::retryJitter);
    const double delay
        = static_cast<double>(AuthConfig::retryBaseDelay.count()) * std::pow(2.0, attempt - 1) * (1.0 + jitter);
    return std::chrono::milliseconds(std::llround(delay));
}

AuthError AuthRequestRunner::parseErrorResponse(const QByteArray &data, int statusCode)
{
    // The decoding time is passed as a null QDateTime. When the body is not a valid
    // APIErrorResponse, the status alone decides: 401 gives unauthorized, 503 gives
    // serviceUnavailable, other 5xx give serverError with the code, and anything else, such as a
    // 404 HTML page, gives invalidResponse.
    const auto body = JsonFields::decode<APIErrorResponse>(data, QDateTime());
    if (!body) {
        if (statusCode == 401) {
            return AuthError::of(AuthError::Kind::unauthorized);
        }
        if (statusCode == 503) {
            return AuthError::of(AuthError::Kind::serviceUnavailable);
        }
        if (statusCode >= 500) {
            return AuthError::serverError(statusCode);
        }
        return AuthError::of(AuthError::Kind::invalidResponse);
    }
    // Lower-casing is only for keyword matching. validationFailed still receives the original
    // body->error text.
    const QString message = body->error.toLower();
    switch (statusCode) {
    case 409:
        // Email is tested first, so a message mentioning both email and username yields
        // emailAlreadyRegistered.
        if (message.contains(QStringLiteral("email"))) {
            return AuthError::of(AuthError::Kind::emailAlreadyRegistered);
        }
        if (message.contains(QStringLiteral("username"))) {
            return AuthError::of(AuthError::Kind::usernameAlreadyTaken);
        }
        return AuthError::validationFailed({ body->error });
    case 401:
        // When the structured code and the "expired" check decide nothing, a message like "Invalid
        // password" gives invalidCredentials and any other message gives unauthorized.
        if (auto error = authErrorForUnauthorizedResponse(body->code, message)) {
            return *error;
        }
        return AuthError::of(message.contains(QStringLiteral("invalid")) ? AuthError::Kind::invalidCredentials
                                                                         : AuthError::Kind::unauthorized);
    case 400:
        // The details list is used when the body has one; otherwise the single error text becomes
        // a one-item list.
        return AuthError::validationFailed(body->details.value_or(QStringList { body->error }));
    case 503:
        return AuthError::of(AuthError::Kind::serviceUnavailable);
    // For example, 502 gives serverError(502), while a 404 or 422 with a decodable body gives
    // validationFailed with the error text.
    default:
        if (statusCode >= 500) {
            return AuthError::serverError(statusCode);
        }
        return AuthError::validationFailed({ body->error });
    }
}

// Known codes win over the message. Only when the code is absent or unrecognised does "expired" in
// the message give tokenExpired. Returning nullopt leaves the fallback to parseErrorResponse.
std::optional<AuthError> AuthRequestRunner::authErrorForUnauthorizedResponse(const std::optional<QString> &code,
                                                                             const QString &message)
{
    // An empty optional compares unequal to any string, so a body without a code skips these
    // checks.
    if (code == QStringLiteral("auth_missing_bearer_token")) {
        return AuthError::of(AuthError::Kind::notAuthenticated);
    }
    if (code == QStringLiteral("auth_session_expired")) {
        return AuthError::of(AuthError::Kind::tokenExpired);
    }
    static const QStringList unauthorizedCodes {
        QStringLiteral("auth_invalid_token"),
        QStringLiteral("auth_invalid_provider_claims"),
        QStringLiteral("auth_invalid_or_expired_token"),
        QStringLiteral("auth_user_not_found"),
        QStringLiteral("auth_external_identity_rejected"),
    };
    if (code && unauthorizedCodes.contains(*code)) {
        return AuthError::of(AuthError::Kind::unauthorized);
    }
    if (message.contains(QStringLiteral("expired"))) {
        return AuthError::of(AuthError::Kind::tokenExpired);
    }
    return std::nullopt;
}

AuthError AuthRequestRunner::classifyURLError(const TransportError &error)
{
    // The case order pairs related transport kinds. cancelled, responseTooLarge and other break
    // out to the final networkError, which carries the transport's own description.
    switch (error.kind) {
    case TransportError::Kind::timedOut:
        return AuthError::of(AuthError::Kind::timeout);
    case TransportError::Kind::notConnectedToInternet:
    case TransportError::Kind::networkConnectionLost:
        return AuthError::of(AuthError::Kind::noInternetConnection);
    case TransportError::Kind::cannotConnectToHost:
    case TransportError::Kind::cannotFindHost:
        return AuthError::networkError(QStringLiteral("Cannot connect to server"));
    case TransportError::Kind::secureConnectionFailed:
    case TransportError::Kind::serverCertificateUntrusted:
        return AuthError::networkError(QStringLiteral("Secure connection failed"));
    case TransportError::Kind::cancelled:
    case TransportError::Kind::responseTooLarge:
    case TransportError::Kind::other:
        break;
    }
    return AuthError::networkError(error.description);
}

AuthError AuthRequestRunner::normalizeProviderSessionRestoreError(const ProviderSessionFailure &failure)
{
    // An AuthError from the hosted client passes through unchanged, except invalidResponse, which
    // is reported as unauthorized.
    if (const auto *error = std::get_if<AuthError>(&failure)) {
        return error->kind() == AuthError::Kind::invalidResponse ? AuthError::of(AuthError::Kind::unauthorized)
                                                                 : *error;
    }
    const auto &hosted = std::get<HostedAuthFailure>(failure);
    // A transport failure gets the same mapping as a backend request.
    if (hosted.transportError) {
        return classifyURLError(*hosted.transportError);
    }
    // The keyword groups are tested in order: timeout words, then network words, then session
    // words. "Network request timed out" gives timeout. "JWT expired" gives unauthorized.
    // Unmatched text becomes networkError with the description in its original case.
    const QString text = hosted.description.toLower();
    const auto containsAny = [&text](std::initializer_list<const char16_t *> words) {
        return std::any_of(words.begin(), words.end(),
                           [&text](const char16_t *word) { return text.contains(QStringView(word)); });
    };
    if (text.contains(QStringLiteral("timed out"))) {
        return AuthError::of(AuthError::Kind::timeout);
    }
    if (containsAny({ u"not connected", u"network", u"internet" })) {
        return AuthError::of(AuthError::Kind::noInternetConnection);
    }
    if (containsAny({ u"expired", u"revoked", u"invalid refresh", u"invalid session", u"missing session", u"malformed",
                      u"jwt" })) {
        return AuthError::of(AuthError::Kind::unauthorized);
    }
    return AuthError::networkError(hosted.description);
}

} // namespace kavel
