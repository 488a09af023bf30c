#pragma once

#include <QDateTime>

#include <optional>

namespace kavel {

class JsonReader;

// The account's shared rolling budget in USD micros, as every success and the quota answer carry it.
struct AccountUsageSummary
{
    qint64 windowDays = 0;
    qint64 monthlyAllowanceUsdMicros = 0;
    qint64 usedUsdMicros = 0;
    qint64 remainingUsdMicros = 0;
    double percentConsumed = 0;
    bool isHardBlocked = false;
    std::optional<QDateTime> nextAvailableAt;

    // percentConsumed as a fraction, clamped to [0, 1].
    double progressValue() const;

    static AccountUsageSummary fromJson(const JsonReader &reader);
    friend bool operator==(const AccountUsageSummary &, const AccountUsageSummary &) = default;
};

} // namespace kavel
