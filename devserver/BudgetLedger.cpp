#include "devserver/BudgetLedger.h"

#include "devserver/DevClock.h"
#include "devserver/DevServerConfig.h"
#include "devserver/JsonBody.h"

#include <algorithm>

namespace kavel::devserver {

nlohmann::json UsageSummary::toJson() const
{
    nlohmann::json json {
        { "window_days", windowDays },           { "monthly_allowance_usd_micros", monthlyAllowanceUsdMicros },
        { "used_usd_micros", usedUsdMicros },    { "remaining_usd_micros", remainingUsdMicros },
        { "percent_consumed", percentConsumed }, { "is_hard_blocked", isHardBlocked },
    };
    if (nextAvailableAt) {
        json["next_available_at"] = JsonBody::dateTime(*nextAvailableAt);
    }
    return json;
}

BudgetLedger::BudgetLedger(DevStore &store, const DevClock &clock, qint64 allowanceUsdMicros)
    : m_store(store)
    , m_clock(clock)
    , m_allowance(allowanceUsdMicros)
{ }

QDateTime BudgetLedger::windowStart(const QDateTime &now)
{
    return now.addDays(-DevServerConfig::windowDays);
}

UsageSummary BudgetLedger::summarize(const QList<ChargeRecord> &chargesInWindow, qint64 allowanceUsdMicros)
{
    UsageSummary summary;
    summary.windowDays = DevServerConfig::windowDays;
    summary.monthlyAllowanceUsdMicros = allowanceUsdMicros;
    for (const ChargeRecord &charge : chargesInWindow) {
        summary.usedUsdMicros += charge.amountUsdMicros;
    }
    summary.remainingUsdMicros = std::max<qint64>(0, allowanceUsdMicros - summary.usedUsdMicros);
    summary.percentConsumed = allowanceUsdMicros > 0
        ? static_cast<double>(summary.usedUsdMicros) * 100.0 / static_cast<double>(allowanceUsdMicros)
        : 100.0;
    summary.isHardBlocked = summary.usedUsdMicros >= allowanceUsdMicros;
    if (chargesInWindow.isEmpty()) {
        return summary;
    }
    if (!summary.isHardBlocked) {
        // The budget grows again when the oldest charge leaves the window.
        summary.nextAvailableAt = chargesInWindow.constFirst().chargedAt.addDays(DevServerConfig::windowDays);
        return summary;
    }
    // Blocked: requests resume once enough of the oldest charges have left the window.
    qint64 remainingTotal = summary.usedUsdMicros;
    for (const ChargeRecord &charge : chargesInWindow) {
        remainingTotal -= charge.amountUsdMicros;
        if (remainingTotal < allowanceUsdMicros) {
            summary.nextAvailableAt = charge.chargedAt.addDays(DevServerConfig::windowDays);
            break;
        }
    }
    return summary;
}

std::optional<UsageSummary> BudgetLedger::usage(const QString &userId)
{
    const auto charges = m_store.chargesSince(userId, windowStart(m_clock.now()));
    if (!charges) {
        return std::nullopt;
    }
    return summarize(*charges, m_allowance);
}

std::expected<UsageSummary, BudgetLedger::Refusal> BudgetLedger::charge(const QString &userId, const QString &endpoint,
                                                                        qint64 amountUsdMicros)
{
    const QDateTime now = m_clock.now();
    std::optional<UsageSummary> after;
    std::optional<UsageSummary> exhausted;
    const bool committed = m_store.inWriteTransaction([&] {
        auto charges = m_store.chargesSince(userId, windowStart(now));
        if (!charges) {
            return false;
        }
        const UsageSummary before = summarize(*charges, m_allowance);
        if (before.isHardBlocked) {
            exhausted = before;
            return false;
        }
        if (!m_store.insertCharge(userId, endpoint, amountUsdMicros, now)) {
            return false;
        }
        charges->append(ChargeRecord { now, amountUsdMicros });
        after = summarize(*charges, m_allowance);
        return true;
    });
    if (exhausted) {
        return std::unexpected(Refusal { Failure::exhausted, *exhausted });
    }
    if (!committed || !after) {
        return std::unexpected(Refusal { Failure::storage, {} });
    }
    return *after;
}

} // namespace kavel::devserver
