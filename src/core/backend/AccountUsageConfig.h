#pragma once

#include <QtGlobal>

#include <chrono>

namespace kavel {

// Limits of backend requests.
struct AccountUsageConfig
{
    // Idle time-out of one request; the total time-out is twice this.
    static constexpr std::chrono::milliseconds requestTimeout { 15'000 };
    static constexpr std::chrono::milliseconds resourceTimeout { 2 * requestTimeout };
    // Attempts are numbered from 1; the last one is never retried.
    static constexpr int maxRetryAttempts = 3;
    static constexpr std::chrono::milliseconds retryBaseDelay { 1'000 };
    // Answers larger than this are refused rather than buffered.
    static constexpr qint64 maxResponseBytes = 8 * 1024 * 1024;
};

} // namespace kavel
