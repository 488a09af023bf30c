/*
 * Builds the panel's labels, icons and rounded cards. Font sizes are scaled from the application
 * font, and the secondary and accent colours come from the application palette. Each card's look
 * comes from a stylesheet whose selector matches only frames named "card", so ordinary widgets
 * placed inside a card are not restyled by it.
 */
#include "ui/panel/PanelStyle.h"

#include "ui/IconCatalog.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace kavel::PanelStyle {

namespace {

QString rgba(const QColor &color, double opacity)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}

} // namespace

QFont font(double size, QFont::Weight weight)
{
    QFont font = QApplication::font();
    // Sizes are relative to 13. With a 10 pt application font, size 15 gives 10 × 15 / 13 ≈ 11.5
    // pt.
    font.setPointSizeF(font.pointSizeF() * size / 13.0);
    font.setWeight(weight);
    return font;
}

QColor secondary()
{
    return QApplication::palette().color(QPalette::PlaceholderText);
}

QColor accent()
{
    return QApplication::palette().color(QPalette::Highlight);
}

QLabel *label(const QString &text, double size, QFont::Weight weight, const QColor &color, bool selectable,
              QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font(size, weight));
    label->setWordWrap(true);
    // Plain-text format keeps characters such as "<" in captured or translated text from being
    // read as rich text.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    if (selectable) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setCursor(Qt::IBeamCursor);
    }
    return label;
}

QLabel *icon(const QString &symbol, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(IconCatalog::icon(symbol).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

QFrame *card(const QColor &tint, double fillOpacity, double lineOpacity, int radius, int padding, QWidget *parent)
{
    // The single-colour form passes the tint as both the fill and the outline.
    return card(tint, fillOpacity, tint, lineOpacity, radius, padding, parent);
}

QFrame *card(const QColor &fill, double fillOpacity, const QColor &line, double lineOpacity, int radius, int padding,
             QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("card"));
    frame->setStyleSheet(QStringLiteral("QFrame#card { background: %1; border: 1px solid %2; border-radius: %3px; }")
                             .arg(rgba(fill, fillOpacity), rgba(line, lineOpacity))
                             .arg(radius));
    // Callers reach this vertical layout through layout() and cast it to QVBoxLayout to nest row
    // layouts inside it.
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(padding, padding, padding, padding);
    return frame;
}

} // namespace kavel::PanelStyle
