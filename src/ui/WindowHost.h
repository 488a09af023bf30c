#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kavel {

class AppShell;

// One top-level window of a kind: while it is visible, showing it again brings it forward;
// once closed, the next show builds a fresh one, so no state lingers from the last time.
class WindowHost
{
public:
    using Build = std::function<QWidget *()>;

    WindowHost(AppShell &appShell, Build build);
    ~WindowHost();
    WindowHost(const WindowHost &) = delete;
    WindowHost &operator=(const WindowHost &) = delete;

    void show();
    // The current window, visible or closed; null before the first show.
    QWidget *window() const { return m_window; }

private:
    void bringForward();

    AppShell &m_appShell;
    Build m_build;
    QPointer<QWidget> m_window;
};

} // namespace kavel
