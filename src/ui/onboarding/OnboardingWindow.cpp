/*
 * Owns the onboarding window through a guarded pointer. show builds a fresh window, view model and
 * view whenever none is visible, and otherwise just raises the open one. close tears the window
 * down and runs OnboardingCompletion.
 */
#include "ui/onboarding/OnboardingWindow.h"

#include "core/onboarding/OnboardingCompletion.h"
#include "ui/account/WindowPlacement.h"
#include "ui/onboarding/OnboardingView.h"

#include <QVBoxLayout>

namespace kavel {

OnboardingWindow::OnboardingWindow(Dependencies dependencies)
    : m_deps(dependencies)
{ }

OnboardingWindow::~OnboardingWindow()
{
    delete m_window;
}

void OnboardingWindow::show()
{
    if (!m_window || !m_window->isVisible()) {
        delete m_window;
        QVBoxLayout *layout = nullptr;
        m_window
            = WindowPlacement::fixedWindow(QStringLiteral("Welcome to Kavel"), OnboardingView::fixedSize, 0, &layout);
        auto *viewModel = new OnboardingViewModel(m_deps.viewModel, m_window);
        layout->addWidget(new OnboardingView(
            *viewModel, m_deps.signIn, [this] { close(); }, m_window, m_deps.shortcutRecorder));
    }
    WindowPlacement::bringToFront(m_window);
}

void OnboardingWindow::close()
{
    // m_window is cleared before the window closes, so show builds anew next time; completion runs
    // even when no window was open.
    if (QWidget *window = m_window) {
        m_window = nullptr;
        window->close();
        // The view that asked to close is still on the stack.
        window->deleteLater();
    }
    OnboardingCompletion::complete(m_deps.accountWindow, m_deps.viewModel.settings, m_deps.hotkeys);
}

} // namespace kavel
