/*
 * Builds the account tab in three sections and redraws it from the view model. The account section
 * is a stacked layout of three prebuilt pages (restoring, signed out and signed in), and render
 * picks one from accountSection(). The usage section shows either the shared-usage view or a
 * sign-in caption, chosen separately from isAuthenticated(). render runs at construction and on
 * every accountChanged, and each time the tab is shown the view model is told through appeared().
 */
#include "ui/settings/AccountSettingsTab.h"

#include "core/app/PlatformWording.h"
#include "core/settingswindow/AccountSettingsViewModel.h"
#include "ui/account/AccountAuthView.h"
#include "ui/settings/SettingsLayout.h"
#include "ui/settings/SettingsText.h"
#include "ui/settings/SharedAccountUsageSection.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kavel {

namespace {
constexpr int kButtonSpacing = 10;
} // namespace

using SettingsLayout::addSection;

AccountSettingsTab::AccountSettingsTab(AccountSettingsViewModel &viewModel, const AccountSignIn &signIn,
                                       QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    auto *column = new QVBoxLayout(this);

    QVBoxLayout *account = addSection(column, QStringLiteral("Tornic Account"), this);
    auto *accountPages = new QWidget(this);
    // All pages are built before render runs, so m_username and m_email exist by the time render
    // fills them.
    m_account = new QStackedLayout(accountPages);
    m_restoringPage = buildRestoring();
    m_signedOutPage = buildSignedOut(signIn);
    m_signedInPage = buildSignedIn();
    m_account->addWidget(m_restoringPage);
    m_account->addWidget(m_signedOutPage);
    m_account->addWidget(m_signedInPage);
    account->addWidget(accountPages);

    QVBoxLayout *usage = addSection(column, QStringLiteral("Shared Usage"), this);
    // Both usage widgets are added to the layout; render hides one of them, so exactly one is
    // visible after each render.
    m_usageSection = new SharedAccountUsageSection(viewModel.usageViewModel(), this);
    m_usageSignedOut = SettingsText::caption(QStringLiteral("Sign in to view your remaining shared credits, "
                                                            "rolling-window usage, and current limit status."),
                                             this);
    usage->addWidget(m_usageSection);
    usage->addWidget(m_usageSignedOut);

    QVBoxLayout *routing = addSection(column, QStringLiteral("Backend Routing"), this);
    routing->addWidget(SettingsText::caption(
        PlatformWording::forLinux(QStringLiteral(
            "Billable translation and verification requests are routed through your Tornic account. Provider "
            "credentials are managed on the backend and are never configured on this Mac.")),
        this));
    column->addStretch();

    connect(&viewModel, &AccountSettingsViewModel::accountChanged, this, &AccountSettingsTab::render);
    render();
}

// A progress indicator with a caption, shown while accountSection() reports restoring.
QWidget *AccountSettingsTab::buildRestoring()
{
    return SettingsLayout::progressIndicator(QStringLiteral("Restoring your Tornic session…"), this);
}

QWidget *AccountSettingsTab::buildSignedOut(const AccountSignIn &signIn)
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(SettingsText::caption(
        PlatformWording::forLinux(
            QStringLiteral("Sign in to restore your Tornic session and use shared backend credits on this Mac.")),
        page));
    // The sign-in form is built once here and stays in the stack while the other pages show.
    column->addWidget(new AccountAuthView(signIn, false, {}, page));
    column->addStretch();
    return page;
}

// Username and email rows plus three action buttons. The labels stay empty until render fills them
// in the signed-in case.
QWidget *AccountSettingsTab::buildSignedIn()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto *rows = new QFormLayout;
    m_username = new QLabel(page);
    m_email = new QLabel(page);
    // Values sit right-aligned and can be selected with the mouse for copying.
    for (QLabel *value : { m_username, m_email }) {
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows->addRow(QStringLiteral("Username"), m_username);
    rows->addRow(QStringLiteral("Email"), m_email);
    column->addLayout(rows);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(kButtonSpacing);
    auto *refresh = new QPushButton(QStringLiteral("Refresh Usage"), page);
    auto *switchAccount = new QPushButton(QStringLiteral("Switch Account"), page);
    auto *signOut = new QPushButton(QStringLiteral("Sign Out"), page);
    buttons->addWidget(refresh);
    buttons->addWidget(switchAccount);
    buttons->addWidget(signOut);
    buttons->addStretch();
    column->addLayout(buttons);
    connect(refresh, &QPushButton::clicked, &m_viewModel, &AccountSettingsViewModel::refreshUsage);
    // Switch Account and Sign Out both call the view model's signOut.
    connect(switchAccount, &QPushButton::clicked, &m_viewModel, &AccountSettingsViewModel::signOut);
    connect(signOut, &QPushButton::clicked, &m_viewModel, &AccountSettingsViewModel::signOut);
    return page;
}

void AccountSettingsTab::render()
{
    // Each listed case sets the current page, but only the signed-in case updates the labels. That
    // case dereferences currentUser(), so the view model must have a user whenever it reports
    // signedIn.
    switch (m_viewModel.accountSection()) {
    case AccountSettingsViewModel::AccountSection::restoring:
        m_account->setCurrentWidget(m_restoringPage);
        break;
    case AccountSettingsViewModel::AccountSection::signedOut:
        m_account->setCurrentWidget(m_signedOutPage);
        break;
    case AccountSettingsViewModel::AccountSection::signedIn:
        m_username->setText(m_viewModel.currentUser()->username);
        m_email->setText(m_viewModel.currentUser()->email);
        m_account->setCurrentWidget(m_signedInPage);
        break;
    }
    // Usage visibility follows isAuthenticated() rather than the section, so it is set on every
    // render whichever page was chosen.
    const bool authenticated = m_viewModel.isAuthenticated();
    m_usageSection->setVisible(authenticated);
    m_usageSignedOut->setVisible(!authenticated);
}

void AccountSettingsTab::showEvent(QShowEvent *event)
{
    // Base handling runs first, then appeared(), on every show of the tab and not only the first.
    QWidget::showEvent(event);
    m_viewModel.appeared();
}

} // namespace kavel
