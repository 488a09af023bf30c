/*
 * Presents the Translation History window through a WindowHost, giving it build() as the factory
 * for the window. Each build makes a new window with its own HistoryViewModel, parented to that
 * window, and a HistoryView filling it. The calendar source is called on every build, so each new
 * window uses the calendar current at that moment.
 */
#include "ui/history/HistoryWindow.h"

#include "core/history/HistoryViewModel.h"
#include "ui/history/HistoryView.h"

#include <QVBoxLayout>

namespace kavel {

HistoryWindow::HistoryWindow(KavelTranslationHistory &history, NotificationCenter &notifications,
                             const Scheduler &clock, AppShell &appShell, CalendarSource calendar)
    : m_history(history)
    , m_notifications(notifications)
    , m_clock(clock)
    , m_calendar(std::move(calendar))
    , m_host(appShell, [this] { return build(); })
{ }

void HistoryWindow::show()
{
    m_host.show();
}

QWidget *HistoryWindow::build()
{
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(QStringLiteral("Translation History"));
    // Parenting the view model to the window means it is destroyed along with the window.
    auto *viewModel = new HistoryViewModel(m_history, m_notifications, m_clock, m_calendar(), window);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new HistoryView(*viewModel, window));
    window->resize(600, 500);
    window->setMinimumSize(450, 350);
    return window;
}

} // namespace kavel
