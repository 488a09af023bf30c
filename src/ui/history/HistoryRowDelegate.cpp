/*
 * Draws the history list from HistoryListModel roles: header rows become small secondary-coloured
 * captions, and record rows become cards. Each card has a coloured kind icon, the original text
 * over its translation or the reveal hint, an optional practice eye, and a trailing language pill
 * over the time. sizeHint measures the same fonts and gaps that paintRecord lays out, so the two
 * must change together. Tinted symbols are cached in a mutable hash keyed by symbol, size, colour
 * and pixel ratio, and the cache is filled lazily while painting through const methods.
 */
#include "ui/history/HistoryRowDelegate.h"

#include "core/history/HistoryListModel.h"
#include "ui/IconCatalog.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kavel {

namespace {

// Sizes in logical pixels, fonts relative to the desktop's body font (13 points = body).
constexpr int kInset = 10;
constexpr int kIconSize = 24;
constexpr int kSpacing = 10;
constexpr int kRowMargin = 3;
constexpr int kRowPadding = 4;
constexpr int kHeaderHeight = 28;
const QColor kTranslationColour(0x0a, 0x84, 0xff);
// Verification records get this square colour; every other record gets kTranslationColour.
const QColor kVerificationColour(0xaf, 0x52, 0xde);
// Tint of the practice eye.
const QColor kPracticeColour(0xff, 0x95, 0x00);

// Scales by points/13 so callers can give sizes relative to the body font. On a 10-point desktop
// font, points 11 gives about 8.46 points.
QFont scaled(const QFont &base, qreal points, QFont::Weight weight = QFont::Normal, bool italic = false)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * points / 13.0);
    font.setWeight(weight);
    font.setItalic(italic);
    return font;
}

// Secondary text colour, shared by headers, the detail line, the pill text and the time.
QColor secondary(const QPalette &palette)
{
    return palette.color(QPalette::PlaceholderText);
}

} // namespace

QString HistoryRowDelegate::revealHint()
{
    return QStringLiteral("Tap to reveal translation");
}

QSize HistoryRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Header rows get a fixed height; a width of 0 leaves the width to the view.
    if (index.data(HistoryListModel::IsHeaderRole).toBool()) {
        return { 0, kHeaderHeight };
    }
    const QFontMetrics title(scaled(option.font, 13, QFont::Medium));
    const QFontMetrics detail(scaled(option.font, 12));
    // Title line, a 2-pixel gap, then the detail line, the same stack that paintRecord centres.
    const int texts = title.height() + 2 + detail.height();
    // Example: with 16- and 15-pixel lines, texts is 33, which is taller than the 24-pixel icon,
    // so the row is 33 + 2*(3+4) = 47 pixels.
    return { 0, std::max(kIconSize, texts) + 2 * (kRowMargin + kRowPadding) };
}

void HistoryRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // save/restore stops the fonts, pens and antialiasing set below from carrying over into the
    // view's next item.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(HistoryListModel::IsHeaderRole).toBool()) {
        paintHeader(painter, option, index);
    } else {
        paintRecord(painter, option, index);
    }
    painter->restore();
}

void HistoryRowDelegate::paintHeader(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    // Header text starts 4 pixels further in than the record cards and sits 6 pixels lower, nearer
    // its section.
    const QRect area = option.rect.adjusted(kInset + 4, 6, -kInset, 0);
    painter->setFont(scaled(option.font, 11, QFont::DemiBold));
    painter->setPen(secondary(option.palette));
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
}

void HistoryRowDelegate::paintRecord(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const QPalette &palette = option.palette;
    const QRect card = option.rect.adjusted(kInset, 0, -kInset, 0);

    const int positionInSection = index.data(HistoryListModel::PositionInSectionRole).toInt();
    // Rows alternate between Base and AlternateBase by the model's position within the section,
    // not by overall row number.
    QColor background = positionInSection % 2 ? palette.color(QPalette::AlternateBase) : palette.color(QPalette::Base);
    // Selection wins over hover: selected rows get the highlight at 18% opacity, while hovered
    // rows darken their stripe slightly.
    if (option.state & QStyle::State_Selected) {
        background = palette.color(QPalette::Highlight);
        background.setAlphaF(0.18f);
    } else if (option.state & QStyle::State_MouseOver) {
        background = background.darker(104);
    }
    painter->fillRect(card, background);

    // Content keeps 8 pixels on each side and, vertically, the same margin plus padding that
    // sizeHint added.
    const QRect content = card.adjusted(8, kRowMargin + kRowPadding, -8, -(kRowMargin + kRowPadding));
    const bool verification = index.data(HistoryListModel::IsVerificationRole).toBool();
    // The target's pixel ratio goes into the tinted symbols so they stay sharp on high-density
    // screens.
    const qreal ratio = painter->device()->devicePixelRatioF();

    // The kind icon on its coloured square.
    const QRect iconRect(content.left(), content.center().y() - kIconSize / 2 + 1, kIconSize, kIconSize);
    QPainterPath square;
    square.addRoundedRect(iconRect, 5, 5);
    painter->fillPath(square, verification ? kVerificationColour : kTranslationColour);
    const QPixmap symbol = tinted(index.data(HistoryListModel::IconSymbolRole).toString(), 14, Qt::white, ratio);
    // Offsetting by half of the 14-pixel symbol centres it on the square, then it is shifted one
    // pixel right and down.
    painter->drawPixmap(iconRect.center() - QPoint(7, 7) + QPoint(1, 1), symbol);

    // Trailing column: the language pair on its pill, the time below it.
    const QFont pairFont = scaled(option.font, 10, QFont::Medium);
    const QFont timeFont = scaled(option.font, 10);
    const QFontMetrics pairMetrics(pairFont);
    const QFontMetrics timeMetrics(timeFont);
    const QString pair = index.data(HistoryListModel::LanguagePairRole).toString();
    const QString time = index.data(HistoryListModel::TimeTextRole).toString();
    // The pill is the pair's width plus 5 pixels on each side. The column takes the wider of pill
    // and time: a 30-pixel pair and a 45-pixel time give a 40-pixel pill in a 45-pixel column.
    const int pillWidth = pairMetrics.horizontalAdvance(pair) + 10;
    const int pillHeight = pairMetrics.height() + 2;
    const int trailingWidth = std::max(pillWidth, timeMetrics.horizontalAdvance(time));
    const int trailingHeight = pillHeight + 2 + timeMetrics.height();
    // The column is centred on the content, with the pill on top and the time right-aligned 2
    // pixels below it.
    const int trailingTop = content.center().y() - trailingHeight / 2 + 1;
    const QRect pill(content.right() - pillWidth + 1, trailingTop, pillWidth, pillHeight);
    QColor pillColour = palette.color(QPalette::Mid);
    pillColour.setAlphaF(0.3f);
    QPainterPath pillPath;
    pillPath.addRoundedRect(pill, 3, 3);
    painter->fillPath(pillPath, pillColour);
    painter->setFont(pairFont);
    painter->setPen(secondary(palette));
    painter->drawText(pill, Qt::AlignCenter, pair);
    painter->setFont(timeFont);
    painter->drawText(
        QRect(content.right() - trailingWidth + 1, pill.bottom() + 3, trailingWidth, timeMetrics.height()),
        Qt::AlignRight | Qt::AlignVCenter, time);
    // The texts end kSpacing before the trailing column; when the eye is drawn, it takes a further
    // 12 pixels plus spacing.
    int textRight = content.right() - trailingWidth - kSpacing;

    // Practised rows show an eye at the end of the text area, open once revealed and slashed while
    // hidden.
    if (index.data(HistoryListModel::IsPracticingRole).toBool()) {
        const bool revealed = index.data(HistoryListModel::IsRevealedRole).toBool();
        const QPixmap eye
            = tinted(revealed ? QStringLiteral("eye") : QStringLiteral("eye.slash"), 12, kPracticeColour, ratio);
        painter->drawPixmap(textRight - 12, content.center().y() - 6, eye);
        textRight -= 12 + kSpacing;
    }

    // The texts, one line each.
    const int textLeft = iconRect.right() + 1 + kSpacing;
    // Clamped at zero so a very narrow row never gets a negative text width.
    const int textWidth = std::max(0, textRight - textLeft);
    const QFont titleFont = scaled(option.font, 13, QFont::Medium);
    const bool hidden = index.data(HistoryListModel::TranslationHiddenRole).toBool();
    // Hidden translations draw the reveal hint in italics in place of the translation.
    const QFont detailFont = scaled(option.font, 12, QFont::Normal, hidden);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics detailMetrics(detailFont);
    const int textsHeight = titleMetrics.height() + 2 + detailMetrics.height();
    const int textsTop = content.center().y() - textsHeight / 2 + 1;
    // simplified() folds line breaks and runs of spaces, so multi-line texts fit one elided line.
    const QString original = index.data(HistoryListModel::OriginalTextRole).toString().simplified();
    const QString detail
        = hidden ? revealHint() : index.data(HistoryListModel::TranslatedTextRole).toString().simplified();
    painter->setFont(titleFont);
    painter->setPen(palette.color(QPalette::Text));
    painter->drawText(QRect(textLeft, textsTop, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(original, Qt::ElideRight, textWidth));
    painter->setFont(detailFont);
    painter->setPen(secondary(palette));
    painter->drawText(QRect(textLeft, textsTop + titleMetrics.height() + 2, textWidth, detailMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, detailMetrics.elidedText(detail, Qt::ElideRight, textWidth));
}

QPixmap HistoryRowDelegate::tinted(const QString &symbol, int size, const QColor &colour, qreal ratio) const
{
    // The key joins every input that changes the pixels; a 14-pixel white symbol at ratio 2 gets
    // the key "name/14/#ffffff/2".
    const QString key = symbol + u'/' + QString::number(size) + u'/' + colour.name() + u'/' + QString::number(ratio);
    if (const auto it = m_symbols.constFind(key); it != m_symbols.cend()) {
        return *it;
    }
    QPixmap pixmap = IconCatalog::icon(symbol).pixmap(QSize(size, size), ratio);
    {
        // The painter is scoped so it finishes before the pixmap is cached and returned.
        QPainter painter(&pixmap);
        // SourceIn keeps the icon's alpha and replaces its colour, turning any icon into a
        // one-colour shape.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), colour);
    }
    // Entries are never removed here, so each distinct key is rendered once for the delegate's
    // lifetime.
    m_symbols.insert(key, pixmap);
    return pixmap;
}

} // namespace kavel
