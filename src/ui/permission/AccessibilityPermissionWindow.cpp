/*
 * Creates the accessibility permission window on demand through a WindowHost. The host is given
 * build() as its factory and is asked to show the window.
 */
#include "ui/permission/AccessibilityPermissionWindow.h"

#include "core/accessibility/AccessibilityPermissionViewModel.h"
#include "ui/permission/AccessibilityPermissionView.h"

#include <QVBoxLayout>

namespace kavel {

AccessibilityPermissionWindow::AccessibilityPermissionWindow(AccessibilityPermissionCoordinator &coordinator,
                                                             Scheduler &scheduler, AppShell &appShell)
    : m_coordinator(coordinator)
    , m_scheduler(scheduler)
    , m_host(appShell, [this] { return build(); })
{ }

void AccessibilityPermissionWindow::show()
{
    m_host.show();
}

// Makes a parentless top-level window holding one AccessibilityPermissionView and its own view
// model. The window closes when the view model emits dismissRequested.
QWidget *AccessibilityPermissionWindow::build()
{
    auto *window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(QStringLiteral("Kavel — Accessibility Permission"));
    // Its status timer lives exactly as long as the window.
    auto *viewModel = new AccessibilityPermissionViewModel(m_coordinator, m_scheduler, window);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AccessibilityPermissionView(*viewModel, window));
    // The fixed size is the size hint, but never below 400 by 300. For example, a hint of 420 by
    // 280 gives 420 by 300.
    window->setFixedSize(window->sizeHint().expandedTo(QSize(400, 300)));
    QObject::connect(viewModel, &AccessibilityPermissionViewModel::dismissRequested, window, &QWidget::close);
    return window;
}

} // namespace kavel
