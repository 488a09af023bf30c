/*
 * Keeps a rolling spending budget per user: charges in DevStore are summed over the window ending
 * now and compared to one allowance in USD micros. usage reports the window, and charge checks and
 * records one charge inside a single write transaction. usageAt takes aggregate totals first and
 * lists the individual charges only when the user is blocked. summarize then works out when
 * spending can resume. UsageSummary::toJson renders the result.
 */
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
    // The window is the configured number of days back from now, so a charge counts while
    // chargedAt is after this instant.
    return now.addDays(-DevServerConfig::windowDays);
}

// With a zero allowance, percentConsumed is 100 and the user is blocked even at zero use.
// remaining never goes below 0; for example, 1200 used of 1000 gives remaining 0 and 120 percent.
UsageSummary BudgetLedger::totalsSummary(qint64 used, qint64 allowanceUsdMicros)
{
    UsageSummary summary;
    summary.windowDays = DevServerConfig::windowDays;
    summary.monthlyAllowanceUsdMicros = allowanceUsdMicros;
    summary.usedUsdMicros = used;
    summary.remainingUsdMicros = std::max<qint64>(0, allowanceUsdMicros - used);
    summary.percentConsumed
        = allowanceUsdMicros > 0 ? static_cast<double>(used) * 100.0 / static_cast<double>(allowanceUsdMicros) : 100.0;
    summary.isHardBlocked = used >= allowanceUsdMicros;
    return summary;
}

UsageSummary BudgetLedger::summarize(const QList<ChargeRecord> &chargesInWindow, qint64 allowanceUsdMicros)
{
    qint64 used = 0;
    for (const ChargeRecord &charge : chargesInWindow) {
        used += charge.amountUsdMicros;
    }
    UsageSummary summary = totalsSummary(used, allowanceUsdMicros);
    // With no charges in the window, nextAvailableAt stays empty.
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
    // Drops charges from the oldest until the rest falls below the allowance. Example: allowance
    // 1000 and charges 100, 100, 900 (used 1100). After the first, 1000 remains, which is not
    // below. After the second, 900 remains, so the second charge's date plus the window is chosen.
    for (const ChargeRecord &charge : chargesInWindow) {
        remainingTotal -= charge.amountUsdMicros;
        if (remainingTotal < allowanceUsdMicros) {
            summary.nextAvailableAt = charge.chargedAt.addDays(DevServerConfig::windowDays);
            break;
        }
    }
    return summary;
}

// A storage failure on either read gives nothing. The charge list is read only when the totals
// show a block.
std::optional<UsageSummary> BudgetLedger::usageAt(const QString &userId, const QDateTime &now)
{
    const auto totals = m_store.chargeTotalsSince(userId, windowStart(now));
    if (!totals) {
        return std::nullopt;
    }
    UsageSummary summary = totalsSummary(totals->usedUsdMicros, m_allowance);
    if (!summary.isHardBlocked) {
        if (totals->count > 0) {
            summary.nextAvailableAt = totals->oldest.addDays(DevServerConfig::windowDays);
        }
        return summary;
    }
    const auto charges = m_store.chargesSince(userId, windowStart(now));
    if (!charges) {
        return std::nullopt;
    }
    return summarize(*charges, m_allowance);
}

std::optional<UsageSummary> BudgetLedger::usage(const QString &userId)
{
    return usageAt(userId, m_clock.now());
}

// Refuses only when the budget was already spent before this charge, so the charge that crosses
// the allowance is recorded and answered.
std::expected<UsageSummary, BudgetLedger::Refusal> BudgetLedger::charge(const QString &userId, const QString &endpoint,
                                                                        qint64 amountUsdMicros)
{
    const QDateTime now = m_clock.now();
    std::optional<UsageSummary> after;
    std::optional<UsageSummary> exhausted;
    const bool committed = m_store.inWriteTransaction([&] {
        const auto before = usageAt(userId, now);
        if (!before) {
            return false;
        }
        if (before->isHardBlocked) {
            exhausted = before;
            return false;
        }
        if (!m_store.insertCharge(userId, endpoint, amountUsdMicros, now)) {
            return false;
        }
        UsageSummary charged = totalsSummary(before->usedUsdMicros + amountUsdMicros, m_allowance);
        if (charged.isHardBlocked) {
            // Which charge must leave the window first depends on all of them.
            after = usageAt(userId, now);
            return after.has_value();
        }
        // Still not blocked after charging: the oldest charge keeps setting the date, and for a
        // first charge the window is counted from now.
        charged.nextAvailableAt = before->nextAvailableAt.value_or(now.addDays(DevServerConfig::windowDays));
        after = charged;
        return true;
    });
    // exhausted is tested first because a refused transaction also leaves committed false.
    if (exhausted) {
        return std::unexpected(Refusal { Failure::exhausted, *exhausted });
    }
    if (!committed || !after) {
        return std::unexpected(Refusal { Failure::storage, {} });
    }
    return *after;
}

} // namespace kavel::devserver
