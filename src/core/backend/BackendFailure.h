#pragma once

#include "core/backend/AccountUsageServiceError.h"

#include <expected>
#include <optional>

namespace kavel {

// Why a backend call gave no record: one service error, or the caller cancelled it.
class BackendFailure
{
public:
    BackendFailure(AccountUsageServiceError error) // NOLINT(google-explicit-constructor): errors convert freely
        : m_error(std::move(error))
    { }
    static BackendFailure cancelled() { return BackendFailure(); }

    bool isCancelled() const { return !m_error.has_value(); }
    // The service error; only when not cancelled.
    const AccountUsageServiceError &error() const { return *m_error; }
    // The service error's message, or "Cancelled".
    QString message() const;

    friend bool operator==(const BackendFailure &, const BackendFailure &) = default;

private:
    BackendFailure() = default;

    std::optional<AccountUsageServiceError> m_error;
};

template<typename T> using BackendResult = std::expected<T, BackendFailure>;

} // namespace kavel
