/*
 * Shows an account's shared usage from an AccountUsageViewModel by switching a stacked layout
 * between a loading page, a message page and a figures page. The constructor builds all three
 * pages once, then render picks one each time the view model emits changed: loading while it
 * loads, the message when there is no usage response, and otherwise the figures, filled from the
 * response's summary. Amounts arrive as micro-units of dollars and go to the shared formatter with
 * the default locale.
 */
#include "ui/settings/SharedAccountUsageSection.h"

#include "core/app/PlatformWording.h"
#include "core/usage/AccountUsageDisplayFormatter.h"
#include "core/usage/AccountUsageViewModel.h"
#include "core/usage/MacAccountCopy.h"
#include "ui/IconCatalog.h"
#include "ui/settings/SettingsLayout.h"
#include "ui/settings/SettingsText.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kavel {

namespace {

constexpr int kSpacing = 10;
constexpr int kHeaderIconSize = 22;
// The bar runs from 0 to 1000, so the fraction from progressValue keeps three decimal places; for
// example 0.4567 becomes 457.
constexpr int kProgressSteps = 1000;
// The title font is 14/13 of the desktop font, about eight percent larger.
constexpr double kTitleScale = 14.0 / 13.0;

QString money(qint64 micros)
{
    // Passes the micro-unit amount and the default QLocale to the shared formatter.
    return AccountUsageDisplayFormatter::currencyString(micros, QLocale());
}

QLabel *valueLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Mouse-selectable, so a figure can be copied.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

SharedAccountUsageSection::SharedAccountUsageSection(AccountUsageViewModel &viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_pages(new QStackedLayout(this))
{
    // Built here, after every member has its initial value, since building sets some of them.
    m_loadingPage = buildLoading();
    m_messagePage = buildMessage();
    m_figuresPage = buildFigures();
    m_pages->addWidget(m_loadingPage);
    m_pages->addWidget(m_messagePage);
    m_pages->addWidget(m_figuresPage);
    // render runs on every changed signal and once right away, so the section never starts on an
    // empty page.
    connect(&viewModel, &AccountUsageViewModel::changed, this, &SharedAccountUsageSection::render);
    render();
}

QString SharedAccountUsageSection::statusText(const AccountUsageSummary &usage)
{
    // A summary that is not hard-blocked reads as active, whatever amount remains.
    if (!usage.isHardBlocked) {
        return QStringLiteral("Active");
    }
    // A blocked summary without a next available time has no date to show.
    if (!usage.nextAvailableAt) {
        return QStringLiteral("Limit reached");
    }
    return QStringLiteral("Limit reached until ")
        + AccountUsageDisplayFormatter::dateTimeString(*usage.nextAvailableAt, QLocale());
}

QWidget *SharedAccountUsageSection::buildLoading()
{
    return SettingsLayout::progressIndicator(QStringLiteral("Loading shared usage…"), this);
}

QWidget *SharedAccountUsageSection::buildMessage()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    // Text and colour are set in render, which chooses between the secondary look and the error
    // look.
    m_message = SettingsText::caption(QString(), page);
    column->addWidget(m_message);
    column->addStretch();
    return page;
}

QWidget *SharedAccountUsageSection::buildFigures()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);

    auto *header = new QHBoxLayout;
    header->setSpacing(kSpacing);
    m_headerIcon = new QLabel(page);
    m_headerIcon->setFixedSize(kHeaderIconSize, kHeaderIconSize);
    header->addWidget(m_headerIcon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("Shared translation credits"), page);
    SettingsText::scaleFont(title, kTitleScale, QFont::DemiBold);
    titles->addWidget(title);
    m_headerDetail = SettingsText::caption(QString(), page);
    titles->addWidget(m_headerDetail);
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto *rows = new QFormLayout;
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_remaining = valueLabel(page);
    m_used = valueLabel(page);
    m_allowance = valueLabel(page);
    m_window = valueLabel(page);
    m_status = valueLabel(page);
    rows->addRow(QStringLiteral("Credits Remaining"), m_remaining);
    rows->addRow(QStringLiteral("Credits Used"), m_used);
    rows->addRow(QStringLiteral("Allowance"), m_allowance);
    rows->addRow(QStringLiteral("Rolling Window"), m_window);
    rows->addRow(QStringLiteral("Limit Status"), m_status);
    column->addLayout(rows);

    m_progress = new QProgressBar(page);
    m_progress->setRange(0, kProgressSteps);
    m_progress->setTextVisible(false);
    // The same thin height as the busy bar of progressIndicator.
    m_progress->setMaximumHeight(8);
    column->addWidget(m_progress);

    m_summary = SettingsText::caption(QString(), page);
    column->addWidget(m_summary);

    // A row with a clock icon and the availability line in the error colour, shown only while the
    // account is blocked.
    m_availability = new QWidget(page);
    auto *availabilityRow = new QHBoxLayout(m_availability);
    availabilityRow->setContentsMargins(0, 0, 0, 0);
    auto *clock = new QLabel(m_availability);
    clock->setPixmap(IconCatalog::icon(QStringLiteral("clock.badge.exclamationmark")).pixmap(14, 14));
    availabilityRow->addWidget(clock, 0, Qt::AlignTop);
    m_availabilityText = SettingsText::errorCaption(QString(), m_availability);
    // A factor of 1.0 keeps the caption's size and only sets the weight.
    SettingsText::scaleFont(m_availabilityText, 1.0, QFont::Medium);
    availabilityRow->addWidget(m_availabilityText, 1);
    column->addWidget(m_availability);
    return page;
}

void SharedAccountUsageSection::render()
{
    if (m_viewModel.isLoading()) {
        // Loading wins over any response or error already held.
        m_pages->setCurrentWidget(m_loadingPage);
        return;
    }
    const auto &response = m_viewModel.usageResponse();
    if (!response) {
        const auto &error = m_viewModel.errorMessage();
        m_message->setText(
            error.value_or(QStringLiteral("Shared usage will appear here after your account session is restored.")));
        if (error) {
            SettingsText::makeError(m_message);
        } else {
            SettingsText::makeSecondary(m_message);
        }
        m_pages->setCurrentWidget(m_messagePage);
        return;
    }

    const AccountUsageSummary &usage = response->usage;
    const bool blocked = usage.isHardBlocked;
    m_headerIcon->setPixmap(IconCatalog::icon(blocked ? QStringLiteral("exclamationmark.octagon.fill")
                                                      : QStringLiteral("chart.line.uptrend.xyaxis.circle.fill"))
                                .pixmap(kHeaderIconSize, kHeaderIconSize));
    m_headerDetail->setText(blocked
                                ? QStringLiteral("This account has used all shared translation credits for the last "
                                                 "30 days.")
                                : PlatformWording::forLinux(QStringLiteral(
                                    "Every billable translation, verification, and learn request on iPhone, iPad, "
                                    "and Mac counts against the same shared 30-day quota.")));
    m_remaining->setText(money(usage.remainingUsdMicros));
    m_used->setText(money(usage.usedUsdMicros));
    m_allowance->setText(money(usage.monthlyAllowanceUsdMicros));
    // windowDays is shown as a plain count, so 30 becomes "30 days".
    m_window->setText(QString::number(usage.windowDays) + QStringLiteral(" days"));
    m_status->setText(statusText(usage));

    m_progress->setValue(qRound(usage.progressValue() * kProgressSteps));
    // The bar gets a copy of the section's palette with only Highlight changed, red while blocked,
    // so a red bar returns to the normal highlight once the block ends.
    QPalette barPalette = palette();
    barPalette.setColor(QPalette::Highlight,
                        blocked ? SettingsText::errorColor(this) : palette().color(QPalette::Highlight));
    m_progress->setPalette(barPalette);

    m_summary->setText(MacAccountCopy::sharedQuotaWindowSummary(usage));
    m_availability->setVisible(blocked);
    // Cleared when not blocked, so the hidden row keeps no stale text.
    m_availabilityText->setText(blocked ? MacAccountCopy::sharedQuotaAvailabilityLabel(usage) : QString());
    m_pages->setCurrentWidget(m_figuresPage);
}

} // namespace kavel
