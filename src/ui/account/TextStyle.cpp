/*
 * Turns a TextStyle into a font scaled from a base font's point size, and applies that font to
 * labels. A label can also be recoloured with the palette's placeholder colour to mark it as
 * secondary text.
 */
#include "ui/account/TextStyle.h"

#include <QLabel>

namespace kavel::TextStyles {

QFont font(TextStyle style, const QFont &base)
{
    QFont font = base;
    // A base font set in pixels reports no positive point size, so 10 points is used instead;
    // largeTitle on such a font becomes 20 points.
    const qreal size = base.pointSizeF() > 0 ? base.pointSizeF() : 10.0;
    auto scaled = [&](qreal factor, QFont::Weight weight) {
        font.setPointSizeF(size * factor);
        font.setWeight(weight);
    };
    // There is no default case, so a style missing from the switch keeps the base font's size and
    // weight.
    switch (style) {
    case TextStyle::largeTitle:
        scaled(2.0, QFont::Bold);
        break;
    case TextStyle::title2:
        scaled(1.5, QFont::DemiBold);
        break;
    case TextStyle::title3:
        scaled(1.25, QFont::Normal);
        break;
    case TextStyle::headline:
        scaled(1.0, QFont::DemiBold);
        break;
    case TextStyle::body:
        scaled(1.0, QFont::Normal);
        break;
    case TextStyle::subheadline:
        scaled(0.92, QFont::Normal);
        break;
    case TextStyle::caption:
        scaled(0.85, QFont::Normal);
        break;
    }
    return font;
}

void apply(QLabel *label, TextStyle style, bool secondary)
{
    label->setFont(font(style, label->font()));
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        label->setPalette(palette);
    }
}

QLabel *label(const QString &text, TextStyle style, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    apply(label, style, secondary);
    return label;
}

} // namespace kavel::TextStyles
