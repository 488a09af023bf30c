#pragma once

#include <QSize>

class QString;
class QVBoxLayout;
class QWidget;

namespace kavel::WindowPlacement {
// A titled, closable window of one fixed size (no resizing, no minimising), centred, with an
// empty vertical layout of the given margin for its content.
QWidget *fixedWindow(const QString &title, QSize size, int margin, QVBoxLayout **layout);
// Centres a top-level window on the screen that holds the pointer.
void centre(QWidget *window);
// Shows the window, raises it and gives it the keyboard.
void bringToFront(QWidget *window);
} // namespace kavel::WindowPlacement
