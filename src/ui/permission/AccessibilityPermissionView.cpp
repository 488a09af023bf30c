/*
 * Lays out the accessibility permission screen and keeps it in step with its view model. The
 * constructor builds a centred column of icon, title, explanation, status row and two alternative
 * action groups, and connects each button directly to a view-model action. It then subscribes to
 * isGrantedChanged. showStatus is the one place that reacts to the permission state: it recolours
 * the status, swaps which action group is visible and moves the default button. It also runs once
 * at construction, so the first paint already matches isGranted().
 */
#include "ui/permission/AccessibilityPermissionView.h"

#include "core/accessibility/AccessibilityPermissionViewModel.h"
#include "core/app/PlatformWording.h"
#include "ui/IconCatalog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavel {

namespace {

// Minimum size of the view; AccessibilityPermissionWindow also uses 400 by 300 as its smallest
// fixed size.
constexpr int kWidth = 400;
constexpr int kHeight = 300;
// Status colours; showStatus applies the chosen one to both the dot and the status text.
const QColor kGranted(0x34, 0xa8, 0x53);
const QColor kMissing(0xd9, 0x30, 0x25);

// Draws a 10 by 10 pixel filled circle in the given colour for the status dot. The background is
// transparent, the edge is antialiased and there is no outline.
QPixmap dot(const QColor &colour)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(pixmap.rect());
    return pixmap;
}

// Wrapped, centred text in the palette's placeholder colour, used for the explanation and the
// manual-steps hint.
QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

AccessibilityPermissionView::AccessibilityPermissionView(AccessibilityPermissionViewModel &viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    setMinimumSize(kWidth, kHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->setContentsMargins(24, 24, 24, 24);
    // This stretch and the one added last split leftover height evenly, so the content sits
    // vertically centred.
    layout->addStretch();

    auto *icon = new QLabel(this);
    icon->setPixmap(IconCatalog::icon(QStringLiteral("hand.raised.fill")).pixmap(32, 32));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);

    auto *title = new QLabel(QStringLiteral("Accessibility Permission"), this);
    QFont headline = title->font();
    headline.setBold(true);
    // The title is bold at 1.15 times the default size, so 13 points becomes 14.95.
    headline.setPointSizeF(headline.pointSizeF() * 1.15);
    title->setFont(headline);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    layout->addWidget(secondaryLabel(
        QStringLiteral("Kavel needs Accessibility access to read text from your active applications so it can "
                       "pre-fill translations when you press the hotkey."),
        this));

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    statusRow->addStretch();
    // Left empty here; showStatus fills in the dot and the text.
    m_statusDot = new QLabel(this);
    m_statusText = new QLabel(this);
    statusRow->addWidget(m_statusDot);
    statusRow->addWidget(m_statusText);
    statusRow->addStretch();
    layout->addLayout(statusRow);

    // Only one of the two action groups is visible at a time; showStatus toggles them from the
    // granted flag.
    m_grantedActions = new QWidget(this);
    auto *grantedLayout = new QHBoxLayout(m_grantedActions);
    grantedLayout->setContentsMargins(0, 0, 0, 0);
    m_doneButton = new QPushButton(QStringLiteral("Done"), m_grantedActions);
    grantedLayout->addStretch();
    grantedLayout->addWidget(m_doneButton);
    grantedLayout->addStretch();
    layout->addWidget(m_grantedActions);

    m_missingActions = new QWidget(this);
    auto *missingLayout = new QVBoxLayout(m_missingActions);
    missingLayout->setContentsMargins(0, 0, 0, 0);
    missingLayout->setSpacing(12);
    m_grantButton = new QPushButton(QStringLiteral("Grant Permission"), m_missingActions);
    auto *grantRow = new QHBoxLayout;
    grantRow->addStretch();
    grantRow->addWidget(m_grantButton);
    grantRow->addStretch();
    missingLayout->addLayout(grantRow);
    missingLayout->addWidget(
        secondaryLabel(PlatformWording::forLinux(QStringLiteral(
                           "Or open System Settings > Privacy & Security > Accessibility, then enable Kavel")),
                       m_missingActions));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(12);
    buttonRow->addStretch();
    auto *checkAgain = new QPushButton(QStringLiteral("Check Again"), m_missingActions);
    auto *openSettings
        = new QPushButton(PlatformWording::forLinux(QStringLiteral("Open System Settings")), m_missingActions);
    auto *skip = new QPushButton(QStringLiteral("Skip for Now"), m_missingActions);
    // Without a known settings program there is nothing to open.
    openSettings->setVisible(m_viewModel.canOpenSettings());
    // Turning off autoDefault leaves the default-button role to Done or Grant Permission alone, as
    // showStatus sets it.
    for (QPushButton *button : { checkAgain, openSettings, skip }) {
        button->setAutoDefault(false);
        buttonRow->addWidget(button);
    }
    buttonRow->addStretch();
    missingLayout->addLayout(buttonRow);
    layout->addWidget(m_missingActions);
    layout->addStretch();

    connect(m_doneButton, &QPushButton::clicked, &m_viewModel, &AccessibilityPermissionViewModel::done);
    connect(m_grantButton, &QPushButton::clicked, &m_viewModel, &AccessibilityPermissionViewModel::grantPermission);
    connect(checkAgain, &QPushButton::clicked, &m_viewModel, &AccessibilityPermissionViewModel::checkAgain);
    connect(openSettings, &QPushButton::clicked, &m_viewModel, &AccessibilityPermissionViewModel::openSettings);
    connect(skip, &QPushButton::clicked, &m_viewModel, &AccessibilityPermissionViewModel::skipForNow);
    connect(&m_viewModel, &AccessibilityPermissionViewModel::isGrantedChanged, this,
            &AccessibilityPermissionView::showStatus);
    // Runs once now so the initial state is shown before any isGrantedChanged arrives.
    showStatus(m_viewModel.isGranted());
}

void AccessibilityPermissionView::showStatus(bool granted)
{
    const QColor colour = granted ? kGranted : kMissing;
    m_statusDot->setPixmap(dot(colour));
    m_statusText->setText(granted ? QStringLiteral("Permission granted") : QStringLiteral("Permission not granted"));
    // Copying the label's palette and changing only WindowText keeps its other roles as they were.
    QPalette palette = m_statusText->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_statusText->setPalette(palette);
    m_grantedActions->setVisible(granted);
    m_missingActions->setVisible(!granted);
    // Return presses the prominent button of the current state.
    m_doneButton->setDefault(granted);
    m_grantButton->setDefault(!granted);
}

} // namespace kavel
