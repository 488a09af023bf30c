/*
 * Owns the settings window. show switches the app to the regular activation policy, builds the
 * window when none is open, and raises it. The window deletes itself on close and the QPointer
 * member then reads null, so the next show builds a fresh one with fresh tabs; the destructor
 * deletes a window that is still open.
 */
#include "ui/settings/SettingsWindow.h"

#include "core/ports/AppShell.h"
#include "ui/settings/SettingsView.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace kavel {

namespace {
// The application stays a regular one this long after opening the window, then turns back.
constexpr std::chrono::milliseconds kRegularPolicyHold { 500 };
} // namespace

SettingsWindow::SettingsWindow(SettingsEnvironment environment, AppShell &appShell, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_appShell(appShell)
{ }

SettingsWindow::~SettingsWindow()
{
    delete m_window;
}

SettingsView *SettingsWindow::view() const
{
    return m_window ? m_window->findChild<SettingsView *>() : nullptr;
}

QWidget *SettingsWindow::build()
{
    auto *window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Kavel Settings"));
    auto *close = new QShortcut(QKeySequence::Close, window);
    connect(close, &QShortcut::activated, window, &QWidget::close);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new SettingsView(m_environment, window);
    layout->addWidget(view);

    // 480 x 500 unless a larger font needs more width for a tab's content.
    int width = contentSize.width();
    // The widest tab wins: a tab whose content wants 500 pixels plus a 15 pixel scroll bar makes
    // the window 515 wide instead of 480, while the height stays at 500.
    for (int tab = 0; tab < view->count(); ++tab) {
        const QWidget *content = view->tabContent(static_cast<SettingsView::Tab>(tab));
        const auto *scroll = qobject_cast<const QScrollArea *>(view->widget(tab));
        const int scrollBar = scroll ? scroll->verticalScrollBar()->sizeHint().width() : 0;
        width = std::max(width, content->minimumSizeHint().width() + scrollBar);
    }
    window->resize(width, contentSize.height());
    window->setMinimumSize(width, contentSize.height());
    return window;
}

void SettingsWindow::show()
{
    m_appShell.setActivationPolicy(AppShell::ActivationPolicy::regular);
    m_appShell.activateIgnoringOtherApps();
    if (!m_window) {
        m_window = build();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // Half a second later the app goes back to the accessory policy; the timer has this object as
    // its context, so the call is dropped if the SettingsWindow is destroyed first.
    QTimer::singleShot(kRegularPolicyHold, this,
                       [this] { m_appShell.setActivationPolicy(AppShell::ActivationPolicy::accessory); });
}

} // namespace kavel
