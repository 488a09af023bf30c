#pragma once

#include "core/account/AuthError.h"
#include "core/account/ExternalProviderSessionManaging.h"
#include "core/account/JsonFields.h"
#include "core/ports/HttpTransport.h"
#include "core/ports/Random.h"
#include "core/ports/Scheduler.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <optional>

namespace kavel {

// Constants of the auth service's backend requests.
struct AuthConfig
{
    static constexpr std::chrono::seconds requestTimeout { 15 };
    // Attempts in all, the first included.
    static constexpr int maxRetryAttempts = 3;
    static constexpr std::chrono::milliseconds retryBaseDelay { 1000 };
    static constexpr double retryJitter = 0.2;
};

// Sends the auth service's backend requests, retries transient failures with jittered back-off
// and turns every failure into an AuthError.
class AuthRequestRunner
{
public:
    AuthRequestRunner(HttpTransport &transport, Scheduler &scheduler, Random &random);

    // Sends the request until it succeeds, fails for good or runs out of attempts; Body offers
    // fromJsonValue(json, decodingTime).
    template<typename Body>
    QCoro::Task<std::expected<Body, AuthError>> executeRequest(HttpRequest request, int attempt = 1);
    // One attempt: a 2xx answer, or the failure it maps to.
    QCoro::Task<std::expected<HttpResponse, AuthError>> send(HttpRequest request);

    // retryBaseDelay x 2^(attempt - 1), jittered by up to a fifth either way.
    std::chrono::milliseconds calculateBackoffDelay(int attempt);

    static AuthError parseErrorResponse(const QByteArray &data, int statusCode);
    // message is the body's "error" text in lower case.
    static std::optional<AuthError> authErrorForUnauthorizedResponse(const std::optional<QString> &code,
                                                                     const QString &message);
    static AuthError classifyURLError(const TransportError &error);
    // Maps a failure of restoring or refreshing the hosted session.
    static AuthError normalizeProviderSessionRestoreError(const ProviderSessionFailure &failure);

private:
    HttpTransport &m_transport;
    Scheduler &m_scheduler;
    Random &m_random;
};

template<typename Body>
QCoro::Task<std::expected<Body, AuthError>> AuthRequestRunner::executeRequest(HttpRequest request, int attempt)
{
    for (;; ++attempt) {
        auto response = co_await send(request);
        if (response) {
            auto body = JsonFields::decode<Body>(response->body, m_scheduler.now());
            if (!body) {
                co_return std::unexpected(AuthError::decodingError(body.error()));
            }
            co_return std::move(*body);
        }
        if (!response.error().isRetryable() || attempt >= AuthConfig::maxRetryAttempts) {
            co_return std::unexpected(response.error());
        }
        co_await m_scheduler.sleep(calculateBackoffDelay(attempt));
    }
}

} // namespace kavel
