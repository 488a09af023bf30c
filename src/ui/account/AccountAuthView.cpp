/*
 * Shows one of three pages in a stacked widget, chosen from an AccountAuthViewModel's state, and
 * forwards button clicks to that model. The constructor builds every page once and keeps the
 * labels and buttons refresh needs as members. From then on, refresh runs on each changed signal
 * and is the only place that picks the page and sets texts, visibility and enabled state. The
 * success callback given at construction runs only while the view is visible.
 */
#include "ui/account/AccountAuthView.h"

#include "core/account/AccountAuthViewModel.h"
#include "core/account/AccountSignIn.h"
#include "core/app/PlatformWording.h"
#include "ui/IconCatalog.h"
#include "ui/account/TextStyle.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kavel {

namespace {

// One fixed height for both provider buttons, so Google and Apple line up whatever their text or
// font.
constexpr int kProviderButtonHeight = 52;
const QString kErrorColor = QStringLiteral("#d70015");
const QString kSignedInColor = QStringLiteral("#248a3d");

// %1 is the corner radius, filled by arg. It is 6 for Continue and the development button, and 14
// for a provider button that has a test outcome. Colours come from the palette, so they follow the
// desktop theme.
const QString kProminentStyle
    = QStringLiteral("QPushButton { background: palette(highlight); color: palette(highlighted-text); border: none;"
                     " border-radius: %1px; padding: 6px 14px; font-weight: 600; }"
                     "QPushButton:disabled { background: palette(mid); color: palette(window); }");

// Returns the new widget and hands its layout back through the out parameter. Zero margins let a
// page line up with the layout it sits in.
QWidget *column(QWidget *parent, int spacing, QVBoxLayout **layout)
{
    auto *widget = new QWidget(parent);
    *layout = new QVBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return widget;
}

// A symbol beside a label ("label with icon").
QHBoxLayout *symbolRow(const QString &symbol, int size, QLabel *label, int spacing)
{
    // The icon takes the label's parent, so the label must already have its parent when this is
    // called.
    auto *icon = new QLabel(label->parentWidget());
    icon->setPixmap(IconCatalog::icon(symbol).pixmap(size, size));
    auto *row = new QHBoxLayout;
    row->setSpacing(spacing);
    row->addWidget(icon);
    // Stretch 1 on the label keeps the icon at its pixmap size and gives the text the rest of the
    // row.
    row->addWidget(label, 1);
    return row;
}

QProgressBar *busyIndicator(QWidget *parent)
{
    auto *indicator = new QProgressBar(parent);
    // A range of 0 to 0 makes QProgressBar show an endless busy animation instead of a percentage.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    return indicator;
}

} // namespace

AccountAuthView::AccountAuthView(const AccountSignIn &signIn, bool showsHeader, std::function<void()> onAuthSuccess,
                                 QWidget *parent)
    : QWidget(parent)
    , m_viewModel(new AccountAuthViewModel(signIn, this))
    , m_onAuthSuccess(std::move(onAuthSuccess))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    if (showsHeader) {
        layout->addWidget(buildHeader());
    }
    // Must exist before the build functions below, because they parent their pages to m_states.
    m_states = new QStackedWidget(this);
    m_restoringPage = buildRestoring();
    m_signedInPage = buildSignedIn();
    m_signedOutPage = buildSignedOut();
    for (QWidget *page : { m_restoringPage, m_signedInPage, m_signedOutPage }) {
        m_states->addWidget(page);
    }
    layout->addWidget(m_states);
    layout->addStretch(1);

    // Every page and member label exists by now, so the first refresh can fill them before any
    // signal arrives.
    connect(m_viewModel, &AccountAuthViewModel::changed, this, &AccountAuthView::refresh);
    connect(m_viewModel, &AccountAuthViewModel::authSucceeded, this, &AccountAuthView::authSucceeded);
    refresh();
}

AccountAuthView::~AccountAuthView() = default;

QWidget *AccountAuthView::buildHeader()
{
    QVBoxLayout *layout = nullptr;
    QWidget *header = column(this, 6, &layout);
    layout->addLayout(symbolRow(QStringLiteral("person.crop.circle.badge.checkmark"), 24,
                                TextStyles::label(QStringLiteral("Tornic Account"), TextStyle::title2, false, header),
                                8));
    layout->addWidget(
        TextStyles::label(QStringLiteral("Sign in with Google or Apple through Supabase, or use the local "
                                         "development path when you need a deterministic test account."),
                          TextStyle::subheadline, true, header));
    return header;
}

QWidget *AccountAuthView::buildRestoring()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = column(m_states, 12, &layout);
    layout->setContentsMargins(0, 8, 0, 8);
    QProgressBar *progress = busyIndicator(page);
    progress->setMaximumWidth(200);
    layout->addWidget(progress);
    layout->addWidget(
        TextStyles::label(QStringLiteral("Restoring your Tornic session…"), TextStyle::headline, false, page));
    layout->addWidget(
        TextStyles::label(QStringLiteral("This usually takes a moment."), TextStyle::subheadline, true, page));
    layout->addStretch(1);
    return page;
}

QWidget *AccountAuthView::buildSignedIn()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = column(m_states, 12, &layout);
    // Starts empty; refresh sets the text from the model.
    m_signedInTitle = TextStyles::label(QString(), TextStyle::body, false, page);
    m_signedInTitle->setStyleSheet(QStringLiteral("color: %1;").arg(kSignedInColor));
    layout->addLayout(symbolRow(QStringLiteral("checkmark.circle.fill"), 18, m_signedInTitle, 6));
    m_signedInEmail = TextStyles::label(QString(), TextStyle::body, true, page);
    m_signedInEmail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_signedInEmail);
    m_providerLine = TextStyles::label(QString(), TextStyle::caption, true, page);
    layout->addWidget(m_providerLine);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *continueButton = new QPushButton(QStringLiteral("Continue"), page);
    continueButton->setStyleSheet(kProminentStyle.arg(6));
    // Default button, so Enter on this page presses Continue.
    continueButton->setDefault(true);
    auto *signOutButton = new QPushButton(QStringLiteral("Sign Out"), page);
    buttons->addWidget(continueButton);
    buttons->addWidget(signOutButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    // Clicks go straight to the model's slots. The model is the receiver, so the connection ends
    // with it.
    connect(continueButton, &QPushButton::clicked, m_viewModel, &AccountAuthViewModel::continueSignedIn);
    connect(signOutButton, &QPushButton::clicked, m_viewModel, &AccountAuthViewModel::signOut);
    return page;
}

QPushButton *AccountAuthView::providerButton(const QString &accessibleName)
{
    auto *button = new QPushButton(this);
    // Object name and accessible name are the same string, so a lookup by either finds the button.
    button->setObjectName(accessibleName);
    button->setAccessibleName(accessibleName);
    button->setFixedHeight(kProviderButtonHeight);
    // Expanding horizontally, so both provider buttons fill the column's width.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFont(TextStyles::font(TextStyle::headline, button->font()));
    return button;
}

QWidget *AccountAuthView::buildSignedOut()
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = column(m_states, 14, &layout);

    m_googleButton = providerButton(QStringLiteral("auth_provider_google_button"));
    m_appleButton = providerButton(QStringLiteral("auth_provider_apple_button"));
    const auto googleOutcome = m_viewModel->testOutcome(ExternalAuthProvider::google);
    const auto appleOutcome = m_viewModel->testOutcome(ExternalAuthProvider::apple);
    // With a test outcome the provider's own button gives way to a plain one.
    m_googleButton->setText(googleOutcome ? QStringLiteral("Continue with Google")
                                          : QStringLiteral("Sign in with Google"));
    // Without a test outcome, Google's button is white with a grey border and Apple's is black.
    // Both turn grey when refresh disables them.
    m_googleButton->setStyleSheet(
        googleOutcome ? kProminentStyle.arg(14)
                      : QStringLiteral("QPushButton { background: white; color: #1f1f1f; border: 1px solid #747775;"
                                       " border-radius: 14px; }"
                                       "QPushButton:disabled { color: #9e9e9e; border-color: #c7c7c7; }"));
    m_appleButton->setText(QStringLiteral("Continue with Apple"));
    m_appleButton->setStyleSheet(appleOutcome
                                     ? kProminentStyle.arg(14)
                                     : QStringLiteral("QPushButton { background: black; color: white; border: none;"
                                                      " border-radius: 14px; }"
                                                      "QPushButton:disabled { background: #6e6e6e; }"));
    layout->addWidget(m_googleButton);
    layout->addWidget(m_appleButton);

    // Holds the spinner, the waiting text and Cancel. refresh shows it only while the model
    // reports a waiting provider.
    m_waitingRow = new QWidget(page);
    auto *waitingLayout = new QHBoxLayout(m_waitingRow);
    waitingLayout->setContentsMargins(0, 0, 0, 0);
    QProgressBar *spinner = busyIndicator(m_waitingRow);
    spinner->setFixedWidth(40);
    m_waitingText = TextStyles::label(QString(), TextStyle::subheadline, true, m_waitingRow);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), m_waitingRow);
    cancel->setObjectName(QStringLiteral("auth_provider_cancel_button"));
    waitingLayout->addWidget(spinner);
    waitingLayout->addWidget(m_waitingText, 1);
    waitingLayout->addWidget(cancel);
    layout->addWidget(m_waitingRow);

    layout->addWidget(buildDevelopmentCard());

    // The lambdas capture the model pointer, not this, and use the model as context, so they stop
    // with the model.
    connect(m_googleButton, &QPushButton::clicked, m_viewModel,
            [model = m_viewModel] { model->signInWithProvider(ExternalAuthProvider::google); });
    connect(m_appleButton, &QPushButton::clicked, m_viewModel,
            [model = m_viewModel] { model->signInWithProvider(ExternalAuthProvider::apple); });
    connect(cancel, &QPushButton::clicked, m_viewModel, &AccountAuthViewModel::cancelProviderSignIn);
    return page;
}

QWidget *AccountAuthView::buildDevelopmentCard()
{
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("developmentCard"));
    card->setStyleSheet(QStringLiteral("QFrame#developmentCard { background: rgba(128, 128, 128, 20);"
                                       " border-radius: 16px; }"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(TextStyles::label(QStringLiteral("Development Sign-In"), TextStyle::headline, false, card), 1);
    auto *badge = new QLabel(QStringLiteral("LOCAL"), card);
    QFont badgeFont = TextStyles::font(TextStyle::caption, badge->font());
    badgeFont.setBold(true);
    badge->setFont(badgeFont);
    badge->setStyleSheet(QStringLiteral("color: #c85a00; background: rgba(255, 149, 0, 38); border-radius: 9px;"
                                        " padding: 4px 8px;"));
    titleRow->addWidget(badge);
    layout->addLayout(titleRow);

    layout->addWidget(
        TextStyles::label(PlatformWording::forLinux(QStringLiteral(
                              "Creates or reuses a deterministic mock account on this Mac so onboarding "
                              "and settings can reach an authenticated state without any console setup.")),
                          TextStyle::subheadline, true, card));
    m_developmentEmail = TextStyles::label(QString(), TextStyle::caption, true, card);
    // The system fixed-pitch font at the caption label's point size, so only the family changes.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(m_developmentEmail->font().pointSizeF());
    m_developmentEmail->setFont(mono);
    m_developmentEmail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_developmentEmail);

    m_developmentButton = new QPushButton(card);
    m_developmentButton->setObjectName(QStringLiteral("auth_development_button"));
    m_developmentButton->setStyleSheet(kProminentStyle.arg(6));
    m_developmentButton->setMinimumHeight(30);
    // Sits inside the development button and is found again by refresh with findChild. It must
    // stay the button's only QProgressBar child; if it were missing, refresh would dereference
    // null.
    QProgressBar *busy = busyIndicator(m_developmentButton);
    busy->setFixedSize(60, 10);
    // A layout on the button itself centres the bar over the button's face.
    auto *buttonLayout = new QHBoxLayout(m_developmentButton);
    buttonLayout->addWidget(busy, 0, Qt::AlignCenter);
    layout->addWidget(m_developmentButton);

    // The line that reports the last attempt. refresh sets its text, visibility and colour.
    m_message = new QLabel(card);
    m_message->setObjectName(QStringLiteral("auth_message"));
    m_message->setWordWrap(true);
    m_message->setFont(TextStyles::font(TextStyle::caption, m_message->font()));
    layout->addWidget(m_message);

    connect(m_developmentButton, &QPushButton::clicked, m_viewModel, &AccountAuthViewModel::signInForLocalDevelopment);
    return card;
}

void AccountAuthView::refresh()
{
    const AccountAuthViewModel &model = *m_viewModel;
    // No default case: each state picks its page. A new state needs a case here, or the previous
    // page stays shown.
    switch (model.state()) {
    case AccountAuthViewModel::State::restoring:
        m_states->setCurrentWidget(m_restoringPage);
        break;
    case AccountAuthViewModel::State::signedIn:
        m_states->setCurrentWidget(m_signedInPage);
        break;
    case AccountAuthViewModel::State::signedOut:
        m_states->setCurrentWidget(m_signedOutPage);
        break;
    }

    // Texts are set even for pages not shown, so switching pages never shows stale text.
    m_signedInTitle->setText(model.signedInTitle());
    m_signedInEmail->setText(model.signedInEmail());
    const auto providerLine = model.providerLine();
    m_providerLine->setVisible(providerLine.has_value());
    m_providerLine->setText(providerLine.value_or(QString()));

    // While busy, all three sign-in buttons are disabled so a second attempt cannot start. Cancel
    // stays enabled.
    const bool busy = model.isBusy();
    m_googleButton->setEnabled(!busy);
    m_appleButton->setEnabled(!busy);
    m_developmentButton->setEnabled(!busy);
    // While loading, the button's text is cleared and the busy bar takes its place.
    m_developmentButton->setText(model.isLoading() ? QString() : QStringLiteral("Sign In for Local Development"));
    m_developmentButton->findChild<QProgressBar *>()->setVisible(model.isLoading());
    m_developmentEmail->setText(model.developmentEmail());
    m_waitingRow->setVisible(model.waitingProvider().has_value());
    m_waitingText->setText(model.waitingText());

    const auto message = model.message();
    m_message->setVisible(message.has_value());
    m_message->setText(message ? message->text : QString());
    QPalette palette = m_message->palette();
    // Error messages use the error colour. Any other message uses the label palette's placeholder
    // colour.
    palette.setColor(QPalette::WindowText,
                     message && message->isError ? QColor(kErrorColor) : palette.color(QPalette::PlaceholderText));
    m_message->setPalette(palette);
}

void AccountAuthView::authSucceeded()
{
    // The callback may be empty. It runs only while the view is visible, so a view in a hidden
    // window does not act on a sign-in made elsewhere.
    if (m_onAuthSuccess && isVisible()) {
        m_onAuthSuccess();
    }
}

} // namespace kavel
