#pragma once

#include <QFont>

class QLabel;
class QWidget;

namespace kavel {

// The relative text sizes of the account and onboarding views, over the desktop's font.
enum class TextStyle { largeTitle, title2, title3, headline, body, subheadline, caption };

namespace TextStyles {
QFont font(TextStyle style, const QFont &base);
// Sets the label's font, and its colour to the palette's secondary text when asked.
void apply(QLabel *label, TextStyle style, bool secondary = false);
// A wrapping label in the given style.
QLabel *label(const QString &text, TextStyle style, bool secondary = false, QWidget *parent = nullptr);
} // namespace TextStyles

} // namespace kavel
