/*
 * Builds the red-tinted card shown when the shared quota is used up. It has a header with an icon,
 * a title and an explanation; an inner box with the remaining amount, a usage bar and the window
 * summary; and a closing availability line. All numbers and texts are read from the summary once,
 * through AccountUsageDisplayFormatter and MacAccountCopy, while the card is built; nothing
 * updates afterwards.
 */
#include "ui/panel/QuotaCard.h"

#include "core/usage/AccountUsageDisplayFormatter.h"
#include "core/usage/MacAccountCopy.h"
#include "ui/panel/PanelStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kavel {

using namespace PanelStyle;

QuotaCard::QuotaCard(const AccountUsageSummary &summary, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("quotaCard"));
    // The selector matches only the frame named quotaCard, so the inner box, which is also a
    // QFrame, keeps its own card style.
    setStyleSheet(QStringLiteral("QFrame#quotaCard { background: rgba(255, 59, 48, 0.06); border: 1px solid "
                                 "rgba(255, 59, 48, 0.15); border-radius: 10px; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(icon(QStringLiteral("exclamationmark.octagon.fill"), 22), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(
        label(QStringLiteral("Shared quota reached"), 15, QFont::DemiBold, palette().color(QPalette::WindowText)));
    titles->addWidget(
        label(QStringLiteral("This account has used all shared translation credits for the last 30 days."), 12,
              QFont::Normal, secondary()));
    header->addLayout(titles, 1);
    column->addLayout(header);

    // An outline opacity of 0 makes the inner box a plain fill with no visible border.
    QFrame *box = card(red, 0.08, 0.0, 10, 12);
    box->layout()->setSpacing(8);
    auto *remaining = new QHBoxLayout;
    remaining->addWidget(label(QStringLiteral("Remaining"), 12, QFont::Medium, secondary()));
    remaining->addStretch();
    // The default QLocale is used, so the currency text follows the process locale.
    QLabel *amount = label(AccountUsageDisplayFormatter::currencyString(summary.remainingUsdMicros, QLocale()), 14,
                           QFont::DemiBold, red);
    amount->setObjectName(QStringLiteral("remainingAmount"));
    // Word wrap is turned off here so the amount stays on one line next to the stretch rather than
    // breaking.
    amount->setWordWrap(false);
    remaining->addWidget(amount);
    qobject_cast<QVBoxLayout *>(box->layout())->addLayout(remaining);
    auto *progress = new QProgressBar;
    // The bar runs from 0 to 1000 for finer steps than percent. A progress value of 0.8734 becomes
    // qRound(873.4) = 873.
    progress->setRange(0, 1000);
    progress->setValue(qRound(summary.progressValue() * 1000));
    progress->setTextVisible(false);
    progress->setFixedHeight(6);
    progress->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(255, 59, 48, 0.15); border: none; "
                                           "border-radius: 3px; } QProgressBar::chunk { background: rgb(255, 59, "
                                           "48); border-radius: 3px; }"));
    box->layout()->addWidget(progress);
    box->layout()->addWidget(label(MacAccountCopy::sharedQuotaWindowSummary(summary), 12, QFont::Normal, secondary()));
    column->addWidget(box);

    auto *availability = new QHBoxLayout;
    availability->setSpacing(6);
    availability->addWidget(icon(QStringLiteral("clock.badge.exclamationmark"), 14));
    // The availability text takes the row's stretch, so it wraps beside the fixed 14 px icon.
    availability->addWidget(label(MacAccountCopy::sharedQuotaAvailabilityLabel(summary), 12, QFont::Medium, red), 1);
    column->addLayout(availability);
}

} // namespace kavel
