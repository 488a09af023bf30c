#include "platform/linux/QtAppShell.h"

#include <QGuiApplication>
#include <QWindow>

namespace kavel {

void QtAppShell::setActivationPolicy(ActivationPolicy policy)
{
    m_policy = policy;
    // Linux has no dock to hide from; an accessory application simply outlives its windows.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void QtAppShell::activateIgnoringOtherApps()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible()) {
            window->requestActivate();
        }
    }
}

void QtAppShell::terminate(int status)
{
    QCoreApplication::exit(status);
}

} // namespace kavel
