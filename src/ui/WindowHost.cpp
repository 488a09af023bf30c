/*
 * Keeps at most one live window from the build function. show raises a window that is already
 * visible, or replaces a hidden or closed one with a fresh build centered on the primary screen.
 */
#include "ui/WindowHost.h"

#include "core/ports/AppShell.h"

#include <QGuiApplication>
#include <QScreen>

namespace kavel {

WindowHost::WindowHost(AppShell &appShell, Build build)
    : m_appShell(appShell)
    , m_build(std::move(build))
{ }

WindowHost::~WindowHost()
{
    delete m_window;
}

void WindowHost::show()
{
    if (m_window && m_window->isVisible()) {
        bringForward();
        return;
    }
    if (m_window) {
        m_window->deleteLater();
    }
    m_window = m_build();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), m_window->size());
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    m_window->show();
    bringForward();
}

void WindowHost::bringForward()
{
    // Clears only the minimized flag, so a maximized or full-screen window keeps that state.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->raise();
    m_window->activateWindow();
    m_appShell.activateIgnoringOtherApps();
}

} // namespace kavel
