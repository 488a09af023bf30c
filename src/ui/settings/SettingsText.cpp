/*
 * Text and colour helpers for the settings tabs. Captions shrink the widget's own font by
 * captionScale and recolour it through the palette, and errorCaption puts the error colour on top
 * of a caption.
 */
#include "ui/settings/SettingsText.h"

#include <QLabel>
#include <QPalette>

namespace kavel::SettingsText {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    scaleFont(label, captionScale);
    makeSecondary(label);
    return label;
}

QLabel *errorCaption(const QString &text, QWidget *parent)
{
    QLabel *label = caption(text, parent);
    makeError(label);
    return label;
}

void scaleFont(QWidget *widget, double factor, int weight)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    // A negative weight, the default, leaves the font's weight as it was.
    if (weight >= 0) {
        font.setWeight(static_cast<QFont::Weight>(weight));
    }
    widget->setFont(font);
}

void makeSecondary(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    palette.setColor(QPalette::Text, palette.color(QPalette::PlaceholderText));
    widget->setPalette(palette);
}

QColor errorColor(const QWidget *widget)
{
    // QColor lightness runs from 0 to 255, so a window colour below 128 counts as dark and gets
    // the lighter red.
    const bool dark = widget->palette().color(QPalette::Window).lightness() < 128;
    return dark ? QColor(255, 105, 97) : QColor(215, 0, 21);
}

void makeError(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, errorColor(widget));
    palette.setColor(QPalette::Text, errorColor(widget));
    widget->setPalette(palette);
}

} // namespace kavel::SettingsText
