/*
 * Builds fixed-size top-level windows, centres them on the screen under the pointer, and brings
 * them to the front. fixedWindow hands back its content layout through the out parameter.
 */
#include "ui/account/WindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace kavel::WindowPlacement {

void centre(QWidget *window)
{
    // If the pointer is over no screen, the primary screen is used; if there is no screen at all,
    // the window stays where it is.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return;
    }
    QRect frame(QPoint(), window->size());
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

QWidget *fixedWindow(const QString &title, QSize size, int margin, QVBoxLayout **layout)
{
    auto *window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(title);
    window->setFixedSize(size);
    *layout = new QVBoxLayout(window);
    (*layout)->setContentsMargins(margin, margin, margin, margin);
    centre(window);
    return window;
}

void bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace kavel::WindowPlacement
