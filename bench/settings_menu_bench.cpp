// Prints how long the settings window takes from "Preferences..." to its first painted frame, and
// the tray menu from the click to its first painted frame. Run inside scripts/with-desktop-session
// (a real X server); build with optimisation for figures that mean anything.

#include "SettingsEnvironmentFixture.h"

#include "FakeAppShell.h"

#include "core/account/AccountSessionPresenting.h"
#include "core/account/MacAuthSessionCoordinator.h"
#include "core/menu/MenuBarState.h"
#include "ui/menu/MenuBarContentView.h"
#include "ui/settings/SettingsWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kavel;
using namespace kavel::testing;

namespace {

// Implements both presenting interfaces with empty show and close, so the coordinator and the menu
// below have something to call that opens no window.
class NoWindow : public WindowPresenting, public AccountSessionPresenting
{
public:
    void show() override { }
    void close() override { }
};

// Milliseconds from `open` until the window it opened has painted its first frame and that frame
// has been handed to the X server.
double millisecondsToPainted(const std::function<QWidget *()> &open)
{
    // The timer starts before open() runs, so the time to build and show the window counts toward
    // the result.
    QElapsedTimer timer;
    QEventLoop loop;
    QWidget *window = nullptr;
    double elapsed = -1;
    struct PaintWatch : QObject
    {
        QWidget *target = nullptr;
        std::function<void()> onPaint;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *widget = qobject_cast<QWidget *>(watched);
            // Only paints of widgets whose top-level window is the target count, and target stays
            // null until open() returns, so paints delivered inside open() itself are not matched.
            if (event->type() == QEvent::Paint && onPaint && target && widget && widget->window() == target) {
                // onPaint is cleared before it runs, so the other widgets painting in the same
                // frame schedule no further timers.
                auto done = std::exchange(onPaint, {});
                done();
            }
            // Returning false lets every paint event reach its widget as usual.
            return false;
        }
    } watch;
    watch.onPaint = [&] {
        // The rest of this frame is painted and flushed before a zero timer runs.
        QTimer::singleShot(0, &loop, [&] {
            elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            loop.quit();
        });
    };
    // Installed on the application so it sees paint events for every child widget of the window,
    // not only the window itself.
    qApp->installEventFilter(&watch);
    timer.start();
    window = open();
    watch.target = window;
    // Caps the wait at five seconds; if no matching paint arrives, the loop quits and the result
    // stays -1.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    // The filter lives on this stack frame, so it must be removed before returning.
    qApp->removeEventFilter(&watch);
    return elapsed;
}

// Takes a copy so sorting leaves the caller's data alone; for an even count it returns the upper
// middle value, e.g. index 5 of 10.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        std::fprintf(stderr, "run inside scripts/with-desktop-session (platform is %s)\n",
                     qPrintable(QGuiApplication::platformName()));
        return 2;
    }
    SettingsEnvironmentFixture data;
    data.signInForDevelopment();
    FakeAppShell shell;
    NoWindow noWindow;

    SettingsWindow settings(data.environment(), shell);
    const double firstSettings = millisecondsToPainted([&settings] {
        settings.show();
        return settings.window();
    });
    std::vector<double> reopened;
    for (int i = 0; i < 10; ++i) {
        settings.window()->close();
        // Flushes objects queued with deleteLater, so none are still pending when the next show()
        // is timed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        reopened.push_back(millisecondsToPainted([&settings] {
            settings.show();
            return settings.window();
        }));
    }
    settings.window()->close();

    MacAuthSessionCoordinator coordinator(*data.manager, *data.service, noWindow);
    MenuBarState state(data.settings, data.launchAtLogin, nullptr);
    MenuBarContentView menu(MenuBarEnvironment { state, *data.manager, coordinator, data.launchAtLogin, nullptr,
                                                 noWindow, settings, noWindow });
    std::vector<double> menus;
    // Twenty-one popups: the first is reported alone, and the other twenty give the median.
    for (int i = 0; i < 21; ++i) {
        menus.push_back(millisecondsToPainted([&menu] {
            menu.menu()->popup(QPoint(200, 200));
            return menu.menu();
        }));
        menu.menu()->hide();
        // Lets the hide finish before the next popup is timed.
        QCoreApplication::processEvents();
    }

    std::printf("settings window, first open to painted: %.1f ms (target <= 150 ms)\n", firstSettings);
    std::printf("settings window, reopened to painted (median of %zu): %.1f ms\n", reopened.size(), median(reopened));
    std::printf("tray menu, first popup to painted: %.1f ms (target <= 50 ms)\n", menus.front());
    std::printf("tray menu, popup to painted (median of %zu): %.1f ms\n", menus.size() - 1,
                median(std::vector<double>(menus.begin() + 1, menus.end())));
    return 0;
}
