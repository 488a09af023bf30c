/*
 * Builds the About tab as a single centred column: symbol, bold name, version caption,
 * description, a short divider and a family caption. Stretches above and below keep the group
 * vertically centred. The version string comes from AboutVersion::versionText applied to the info
 * dictionary passed in.
 */
#include "ui/settings/AboutSettingsTab.h"

#include "core/app/PlatformWording.h"
#include "core/settingswindow/AboutVersion.h"
#include "ui/IconCatalog.h"
#include "ui/settings/SettingsText.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace kavel {

namespace {
constexpr int kSpacing = 16;
constexpr int kSymbolSize = 48;
constexpr int kDescriptionWidth = 300;
constexpr int kDividerWidth = 200;
// Applied to the label's current font size, so a 13-point font becomes 22 points.
constexpr double kTitleScale = 22.0 / 13.0;
} // namespace

AboutSettingsTab::AboutSettingsTab(const QVariantMap &infoDictionary, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(kSpacing);
    column->addStretch();

    auto *symbol = new QLabel(this);
    // Passing devicePixelRatioF renders the icon at the screen's pixel density, for example 96 by
    // 96 device pixels at a ratio of 2.
    symbol->setPixmap(IconCatalog::icon(QStringLiteral("character.book.closed"))
                          .pixmap(QSize(kSymbolSize, kSymbolSize), devicePixelRatioF()));
    column->addWidget(symbol, 0, Qt::AlignHCenter);

    auto *name = new QLabel(QStringLiteral("Kavel"), this);
    SettingsText::scaleFont(name, kTitleScale, QFont::Bold);
    column->addWidget(name, 0, Qt::AlignHCenter);

    QLabel *version
        = SettingsText::caption(QStringLiteral("Version ") + AboutVersion::versionText(infoDictionary), this);
    // Wrapping is turned off so the version stays on one line at its natural width.
    version->setWordWrap(false);
    column->addWidget(version, 0, Qt::AlignHCenter);

    auto *description = new QLabel(PlatformWording::forLinux(QStringLiteral(
                                       "Translate and verify text anywhere on your Mac with your Tornic account.")),
                                   this);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignHCenter);
    // A wrapped label in an aligned layout slot gets no height for its width; a fixed width gives it one.
    description->setFixedWidth(kDescriptionWidth);
    SettingsText::makeSecondary(description);
    column->addWidget(description, 0, Qt::AlignHCenter);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    // A fixed 200 pixels keeps the rule short and centred rather than spanning the column.
    divider->setFixedWidth(kDividerWidth);
    column->addWidget(divider, 0, Qt::AlignHCenter);

    QLabel *family = SettingsText::caption(QStringLiteral("Part of the Kavel family"), this);
    family->setWordWrap(false);
    column->addWidget(family, 0, Qt::AlignHCenter);
    column->addStretch();
}

} // namespace kavel
