#pragma once

#include "core/backend/AccountUsageSummary.h"

#include <QString>

namespace kavel {

// The sentences about the shared budget, in the current locale.
namespace MacAccountCopy {

QString sharedQuotaWindowSummary(const AccountUsageSummary &usage);
// For an exhausted budget only.
QString sharedQuotaBlockedDetail(const AccountUsageSummary &usage);
// For an exhausted budget only.
QString sharedQuotaAvailabilityLabel(const AccountUsageSummary &usage);

} // namespace MacAccountCopy

} // namespace kavel
