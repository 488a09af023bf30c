#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace kavel {

// The panel's drawing vocabulary: sizes relative to the desktop font, palette colours, cards.
namespace PanelStyle {

inline const QColor red { 255, 59, 48 };
inline const QColor green { 52, 199, 89 };
inline const QColor orange { 255, 149, 0 };
inline const QColor blue { 0, 122, 255 };

// The desktop font at `size` where 13 is the desktop's own size.
QFont font(double size, QFont::Weight weight = QFont::Normal);
QColor secondary();
QColor accent();
// A text label; selectable ones can be selected with the mouse and keyboard and copied.
QLabel *label(const QString &text, double size, QFont::Weight weight, const QColor &color, bool selectable = false,
              QWidget *parent = nullptr);
QLabel *icon(const QString &symbol, int size, QWidget *parent = nullptr);
// A rounded box filled with tint at fillOpacity and outlined with it at lineOpacity.
QFrame *card(const QColor &tint, double fillOpacity, double lineOpacity, int radius, int padding,
             QWidget *parent = nullptr);
// The same with a separate outline colour.
QFrame *card(const QColor &fill, double fillOpacity, const QColor &line, double lineOpacity, int radius, int padding,
             QWidget *parent = nullptr);

} // namespace PanelStyle

} // namespace kavel
