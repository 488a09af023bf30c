#pragma once

#include "core/backend/AccountUsageSummary.h"

#include <QFrame>

namespace kavel {

// The exhausted shared budget: what is left, how much of the window is used, when it unblocks.
class QuotaCard : public QFrame
{
    Q_OBJECT

public:
    explicit QuotaCard(const AccountUsageSummary &summary, QWidget *parent = nullptr);
};

} // namespace kavel
