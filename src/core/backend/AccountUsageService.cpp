/*
 * Fetches account usage through one path: get a bearer token, build an authorized request, then
 * send it until an answer below status 400 or a failure not worth retrying. Transport failures and
 * error answers are each mapped to one AccountUsageServiceError; retries wait an exponential,
 * jittered delay on the scheduler, and cancellation is checked before each send and during each
 * wait.
 */
#include "core/backend/AccountUsageService.h"

#include "core/account/APIErrorResponse.h"
#include "core/backend/APIConfig.h"
#include "core/backend/AccountUsageConfig.h"
#include "core/backend/BackendQuotaExceededResponse.h"
#include "core/ports/Random.h"
#include "core/ports/Scheduler.h"

#include <cmath>

namespace kavel {

AccountUsageService::AccountUsageService(HttpTransport &transport, BearerTokenProviding &tokens, Scheduler &scheduler,
                                         Random &random, QString baseURL)
    : m_transport(transport)
    , m_tokens(tokens)
    , m_scheduler(scheduler)
    , m_random(random)
    , m_baseURL(std::move(baseURL))
{ }

QCoro::Task<BackendResult<AccountUsageResponse>> AccountUsageService::fetchUsage(std::stop_token cancellation)
{
    const BackendResult<QString> token = co_await bearerToken();
    if (!token) {
        co_return std::unexpected(token.error());
    }
    co_return co_await executeRequest<AccountUsageResponse>(
        authorizedRequest(QByteArrayLiteral("GET"), APIConfig::accountUsagePath, *token, {}, std::move(cancellation)));
}

QCoro::Task<BackendResult<QString>> AccountUsageService::bearerToken()
{
    const std::expected<std::optional<QString>, BearerTokenFailure> token = co_await m_tokens.validAccessToken();
    if (!token) {
        // A provider failure marked notAuthenticated stays so; any other becomes a network error
        // with its description.
        if (token.error().notAuthenticated) {
            co_return std::unexpected(AccountUsageServiceError::notAuthenticated());
        }
        co_return std::unexpected(AccountUsageServiceError::networkError(token.error().description));
    }
    // A successful lookup with no token means no session, which is also notAuthenticated.
    if (!token->has_value()) {
        co_return std::unexpected(AccountUsageServiceError::notAuthenticated());
    }
    co_return **token;
}

HttpRequest AccountUsageService::authorizedRequest(const QByteArray &method, const QString &path, const QString &token,
                                                   const QByteArray &jsonBody, std::stop_token cancellation)
{
    HttpRequest request { method, QUrl(m_baseURL + path), {}, jsonBody, std::move(cancellation) };
    // The content type goes only with a body, so the usage GET carries just the Authorization
    // header.
    if (!jsonBody.isEmpty()) {
        request.headers.append({ QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") });
    }
    request.headers.append({ QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8() });
    return request;
}

QCoro::Task<BackendResult<HttpResponse>> AccountUsageService::sendWithRetry(HttpRequest request, int attempt)
{
    // attempt counts the sends; from attempt 1 at most three sends happen, since shouldRetry
    // refuses from attempt 3 on.
    for (;; ++attempt) {
        if (request.cancellation.stop_requested()) {
            co_return std::unexpected(BackendFailure::cancelled());
        }
        std::expected<HttpResponse, TransportError> sent = co_await m_transport.send(request);
        std::optional<AccountUsageServiceError> failure;
        if (!sent) {
            // A cancelled transport result counts as cancellation only if our stop token asked;
            // otherwise it is classified like any failure.
            if (sent.error().kind == TransportError::Kind::cancelled && request.cancellation.stop_requested()) {
                co_return std::unexpected(BackendFailure::cancelled());
            }
            failure = classifyURLError(sent.error());
        } else if (sent->status < 100 || sent->body.size() > AccountUsageConfig::maxResponseBytes) {
            // Whatever the transport, an oversized answer is refused before anything reads it.
            failure = AccountUsageServiceError::invalidResponse();
        } else if (sent->status >= 400) {
            // Status 400 and above becomes a typed error from the body; statuses 100 to 399 fall
            // through to success.
            failure = parseErrorResponse(sent->body, sent->status);
        } else {
            co_return std::move(*sent);
        }
        if (!shouldRetry(*failure, attempt)) {
            co_return std::unexpected(*failure);
        }
        // A false result from the sleep ends the request as cancelled rather than retrying.
        if (!co_await m_scheduler.sleep(calculateBackoffDelay(attempt), request.cancellation)) {
            co_return std::unexpected(BackendFailure::cancelled());
        }
    }
}

QDateTime AccountUsageService::decodingTime() const
{
    // Decoding uses the scheduler's clock, not the system's.
    return m_scheduler.now();
}

bool AccountUsageService::shouldRetry(const AccountUsageServiceError &error, int attempt)
{
    // The attempt cap applies before the kind, so even a retryable error is final on attempt 3.
    if (attempt >= AccountUsageConfig::maxRetryAttempts) {
        return false;
    }
    using Kind = AccountUsageServiceError::Kind;
    switch (error.kind()) {
    case Kind::networkError:
    case Kind::serverError:
    case Kind::timeout:
    case Kind::noInternetConnection:
    case Kind::serviceUnavailable:
        return true;
    case Kind::decodingError:
    case Kind::quotaExceeded:
    case Kind::notAuthenticated:
    case Kind::unauthorized:
    case Kind::invalidResponse:
        return false;
    }
    return false;
}

std::chrono::milliseconds AccountUsageService::calculateBackoffDelay(int attempt)
{
    // Doubles per attempt, scaled by a jitter from -0.2 to 0.2: attempt 1 waits about 800 to 1200
    // ms, attempt 2 about 1600 to 2400 ms.
    const double base = double(AccountUsageConfig::retryBaseDelay.count()) * std::pow(2.0, attempt - 1);
    const double jitter = m_random.uniform(-0.2, 0.2);
    return std::chrono::milliseconds(std::llround(base + base * jitter));
}

namespace {

// The backend's error body when the data parses as JSON and decodes as one, otherwise nothing.
std::optional<APIErrorResponse> readErrorBody(const QByteArray &data)
{
    const std::expected<nlohmann::json, QString> document = parseJson(data);
    if (!document) {
        return std::nullopt;
    }
    std::expected<APIErrorResponse, QString> body = APIErrorResponse::fromJsonValue(*document, QDateTime());
    return body ? std::optional(std::move(*body)) : std::nullopt;
}

} // namespace

AccountUsageServiceError AccountUsageService::parseErrorResponse(const QByteArray &data, int statusCode)
{
    // A 403 is a quota error only when its body decodes with error "quota_exceeded"; any other 403
    // falls through to the general mapping.
    if (statusCode == 403) {
        const auto quota = decodeJson<BackendQuotaExceededResponse>(data);
        if (quota && quota->error == u"quota_exceeded") {
            return AccountUsageServiceError::quotaExceeded(quota->usage);
        }
    }
    const bool serverSide = statusCode >= 500 && statusCode <= 599;
    // With a readable error body, 503, 401 and 5xx keep their meaning and any other status becomes
    // a network error with the body's text; so a 404 with such a body gives networkError, without
    // one invalidResponse.
    if (const auto body = readErrorBody(data)) {
        if (statusCode == 503) {
            return AccountUsageServiceError::serviceUnavailable();
        }
        if (statusCode == 401) {
            return AccountUsageServiceError::unauthorized();
        }
        if (serverSide) {
            return AccountUsageServiceError::serverError(statusCode);
        }
        return AccountUsageServiceError::networkError(body->error);
    }
    // Without a readable body, the same statuses map as above, 403 gets a fixed forbidden message,
    // and unlisted statuses are an invalid response.
    if (statusCode == 401) {
        return AccountUsageServiceError::unauthorized();
    }
    if (statusCode == 403) {
        return AccountUsageServiceError::networkError(QStringLiteral("Request forbidden"));
    }
    if (statusCode == 503) {
        return AccountUsageServiceError::serviceUnavailable();
    }
    if (serverSide) {
        return AccountUsageServiceError::serverError(statusCode);
    }
    return AccountUsageServiceError::invalidResponse();
}

AccountUsageServiceError AccountUsageService::classifyURLError(const TransportError &error)
{
    using Kind = TransportError::Kind;
    // Timeouts and lost connectivity get their own retryable kinds; host and TLS failures become
    // network errors with fixed text.
    switch (error.kind) {
    case Kind::timedOut:
        return AccountUsageServiceError::timeout();
    case Kind::notConnectedToInternet:
    case Kind::networkConnectionLost:
        return AccountUsageServiceError::noInternetConnection();
    case Kind::cannotConnectToHost:
    case Kind::cannotFindHost:
        return AccountUsageServiceError::networkError(QStringLiteral("Cannot connect to server"));
    case Kind::secureConnectionFailed:
    case Kind::serverCertificateUntrusted:
        return AccountUsageServiceError::networkError(QStringLiteral("Secure connection failed"));
    case Kind::responseTooLarge:
        // Fetching it again would only repeat the refusal.
        return AccountUsageServiceError::invalidResponse();
    // Cancelled and other fall through to a network error with the transport's own description.
    case Kind::cancelled:
    case Kind::other:
        break;
    }
    return AccountUsageServiceError::networkError(error.description);
}

} // namespace kavel
