#pragma once

#include "core/backend/APIConfig.h"
#include "core/backend/AccountUsageServiceError.h"
#include "core/backend/AccountUsageServicing.h"
#include "core/backend/BearerTokenProviding.h"
#include "core/backend/JsonReader.h"
#include "core/ports/HttpTransport.h"

#include <chrono>

namespace kavel {

class Random;
class Scheduler;

// Runs every backend request: bearer token, sending, retry with back-off and jitter, decoding,
// and one AccountUsageServiceError for every failure.
class AccountUsageService : public AccountUsageServicing
{
public:
    // baseURL defaults to the one fixed at build time; tests and tools may aim elsewhere.
    AccountUsageService(HttpTransport &transport, BearerTokenProviding &tokens, Scheduler &scheduler, Random &random,
                        QString baseURL = APIConfig::baseURL());

    QCoro::Task<BackendResult<AccountUsageResponse>> fetchUsage(std::stop_token cancellation = {}) override;

    // The session's access token; notAuthenticated without a session.
    QCoro::Task<BackendResult<QString>> bearerToken();

    // Sends a prepared request (retrying transient failures from attempt on) and decodes the answer as T.
    template<typename T> QCoro::Task<BackendResult<T>> executeRequest(HttpRequest request, int attempt = 1);

    static bool shouldRetry(const AccountUsageServiceError &error, int attempt);
    std::chrono::milliseconds calculateBackoffDelay(int attempt);
    // The error an answer of status 400 or above stands for; never fails itself.
    static AccountUsageServiceError parseErrorResponse(const QByteArray &data, int statusCode);
    static AccountUsageServiceError classifyURLError(const TransportError &error);

    // A request to the backend path with the bearer token and, when a body is given, a JSON content type.
    HttpRequest authorizedRequest(const QByteArray &method, const QString &path, const QString &token,
                                  const QByteArray &jsonBody, std::stop_token cancellation);

private:
    QDateTime decodingTime() const;
    // The first answer below status 400, after retries.
    QCoro::Task<BackendResult<HttpResponse>> sendWithRetry(HttpRequest request, int attempt);

    HttpTransport &m_transport;
    BearerTokenProviding &m_tokens;
    Scheduler &m_scheduler;
    Random &m_random;
    QString m_baseURL;
};

template<typename T> QCoro::Task<BackendResult<T>> AccountUsageService::executeRequest(HttpRequest request, int attempt)
{
    BackendResult<HttpResponse> response = co_await sendWithRetry(std::move(request), attempt);
    if (!response) {
        co_return std::unexpected(response.error());
    }
    // A decoding failure is never retried, so decoding once after the last attempt is the same.
    std::expected<T, QString> record = decodeJson<T>(response->body, decodingTime());
    if (!record) {
        co_return std::unexpected(AccountUsageServiceError::decodingError(record.error()));
    }
    co_return std::move(*record);
}

} // namespace kavel
