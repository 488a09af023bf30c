/*
 * Builds the shared-budget sentences from a usage summary, formatting every amount and instant
 * with the process's default QLocale at call time. The two exhausted-budget texts fall back to
 * rolling-window wording when no next-available instant is known.
 */
#include "core/usage/MacAccountCopy.h"

#include "core/usage/AccountUsageDisplayFormatter.h"

namespace kavel::MacAccountCopy {

namespace {

QString money(qint64 micros)
{
    return AccountUsageDisplayFormatter::currencyString(micros, QLocale());
}

QString date(const QDateTime &instant)
{
    return AccountUsageDisplayFormatter::dateTimeString(instant, QLocale());
}

} // namespace

QString sharedQuotaWindowSummary(const AccountUsageSummary &usage)
{
    // For example, 2500000 used of 10000000 micros over 30 days reads "Used $2.50 of $10.00 over
    // the last 30 days." in a US English locale.
    return QStringLiteral("Used ") + money(usage.usedUsdMicros) + QStringLiteral(" of ")
        + money(usage.monthlyAllowanceUsdMicros) + QStringLiteral(" over the last ") + QString::number(usage.windowDays)
        + QStringLiteral(" days.");
}

QString sharedQuotaBlockedDetail(const AccountUsageSummary &usage)
{
    if (!usage.nextAvailableAt) {
        return QStringLiteral(
            "Your shared translation budget is exhausted until older usage falls out of the rolling window.");
    }
    return QStringLiteral("Your shared translation budget is exhausted until ") + date(*usage.nextAvailableAt) + u'.';
}

QString sharedQuotaAvailabilityLabel(const AccountUsageSummary &usage)
{
    if (!usage.nextAvailableAt) {
        return QStringLiteral("Translations will resume once older usage leaves the rolling window.");
    }
    return QStringLiteral("Translations unblock at ") + date(*usage.nextAvailableAt) + u'.';
}

} // namespace kavel::MacAccountCopy
