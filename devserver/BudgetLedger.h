#pragma once

#include "devserver/DevStore.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>

namespace kavel::devserver {

class DevClock;

struct UsageSummary
{
    int windowDays = 30;
    qint64 monthlyAllowanceUsdMicros = 0;
    qint64 usedUsdMicros = 0;
    qint64 remainingUsdMicros = 0;
    double percentConsumed = 0;
    bool isHardBlocked = false;
    std::optional<QDateTime> nextAvailableAt;

    nlohmann::json toJson() const;
};

// The rolling budget: charges of the last 30 days against one allowance. A request is refused
// once the spent total has reached the allowance; the request that crosses it still goes through.
class BudgetLedger
{
public:
    enum class Failure { exhausted, storage };
    struct Refusal
    {
        Failure failure;
        UsageSummary usage;
    };

    BudgetLedger(DevStore &store, const DevClock &clock, qint64 allowanceUsdMicros);

    std::optional<UsageSummary> usage(const QString &userId);
    // The budget after the charge, or the exhausted budget; check and insert are one transaction.
    std::expected<UsageSummary, Refusal> charge(const QString &userId, const QString &endpoint, qint64 amountUsdMicros);

    // Pure rule, charges in time order.
    static UsageSummary summarize(const QList<ChargeRecord> &chargesInWindow, qint64 allowanceUsdMicros);
    static QDateTime windowStart(const QDateTime &now);

private:
    // Totals from an aggregate; the charges themselves are read only when the budget is spent.
    std::optional<UsageSummary> usageAt(const QString &userId, const QDateTime &now);
    static UsageSummary totalsSummary(qint64 used, qint64 allowanceUsdMicros);

    DevStore &m_store;
    const DevClock &m_clock;
    qint64 m_allowance;
};

} // namespace kavel::devserver
