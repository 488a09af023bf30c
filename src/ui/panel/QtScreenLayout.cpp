/*
 * Captures each screen's full and available geometry, the primary screen's index and the pointer
 * position in one ScreenLayout.
 */
#include "ui/panel/QtScreenLayout.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace kavel {

ScreenLayout currentScreenLayout()
{
    ScreenLayout layout;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        layout.screens.append({ screen->geometry(), screen->availableGeometry() });
    }
    const qsizetype primary = screens.indexOf(QGuiApplication::primaryScreen());
    // If the primary screen is missing from the list, primary keeps its default.
    if (primary >= 0) {
        layout.primary = primary;
    }
    layout.pointer = QCursor::pos();
    return layout;
}

} // namespace kavel
