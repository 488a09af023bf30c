/*
 * Keeps at most one sign-in window: show() rebuilds it when it is absent or hidden and then brings
 * it forward, while close() hands it to deferred deletion.
 */
#include "ui/account/AccountSessionWindow.h"

#include "ui/account/AccountAuthView.h"
#include "ui/account/WindowPlacement.h"

#include <QVBoxLayout>

namespace kavel {

AccountSessionWindow::AccountSessionWindow(const AccountSignIn &signIn)
    : m_signIn(signIn)
{ }

AccountSessionWindow::~AccountSessionWindow()
{
    delete m_window;
}

void AccountSessionWindow::show()
{
    // A window that still exists but is hidden is deleted and rebuilt, so each opening starts from
    // a fresh sign-in view.
    if (!m_window || !m_window->isVisible()) {
        delete m_window;
        QVBoxLayout *layout = nullptr;
        m_window = WindowPlacement::fixedWindow(QStringLiteral("Kavel Account"), contentSize, 24, &layout);
        layout->addWidget(new AccountAuthView(
            m_signIn, true, [this] { close(); }, m_window));
    }
    WindowPlacement::bringToFront(m_window);
}

void AccountSessionWindow::close()
{
    if (!m_window) {
        return;
    }
    // The sign-in view may be the caller: it goes once its own work is done.
    QWidget *window = m_window;
    m_window = nullptr;
    window->close();
    window->deleteLater();
}

} // namespace kavel
