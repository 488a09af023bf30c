/*
 * Renders the tray menu and four settings tabs from one shared SettingsSceneData. It extends
 * SettingsEnvironmentFixture with no-op window and panel stubs, a German target, bundle version
 * values and a development sign-in. The menu is built over a MacAuthSessionCoordinator and a
 * MenuBarState. Each tab is hosted in a plain widget sized like the settings window's content. All
 * captures share the data, so they all see the same signed-in account.
 */
#include "SettingsScene.h"

#include "ScreenshotWriter.h"
#include "SettingsEnvironmentFixture.h"

#include "core/account/AccountSessionPresenting.h"
#include "core/account/MacAuthSessionCoordinator.h"
#include "core/menu/MenuBarState.h"
#include "core/panel/PanelManaging.h"
#include "ui/menu/MenuBarContentView.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindow.h"

#include <QMenu>
#include <QVBoxLayout>

namespace kavel {

namespace {

using namespace kavel::testing;

// One object serves as both the window presenter and the account session presenter. Its show and
// close do nothing.
class NoWindow : public WindowPresenting, public AccountSessionPresenting
{
public:
    void show() override { }
    void close() override { }
};

class NoPanel : public PanelManaging
{
public:
    void showPanel(PanelMode) override { }
    void syncLanguagesFromSettings() override { }
};

// A signed-in account with a fifth of its budget used.
struct SettingsSceneData : SettingsEnvironmentFixture
{
    NoWindow window;
    NoPanel panel;

    SettingsSceneData()
    {
        settings.setTargetLanguage(Language::german);
        info = { { QStringLiteral("CFBundleShortVersionString"), QStringLiteral("0.1.0") },
                 { QStringLiteral("CFBundleVersion"), QStringLiteral("1") } };
        // Signs in once, in the constructor, before any capture is rendered.
        signInForDevelopment();
    }
};

bool renderMenu(ScreenshotWriter &writer, SettingsSceneData &data)
{
    MacAuthSessionCoordinator coordinator(*data.manager, *data.service, data.window);
    MenuBarState state(data.settings, data.launchAtLogin, &data.panel);
    MenuBarContentView view(MenuBarEnvironment { state, *data.manager, coordinator, data.launchAtLogin, &data.panel,
                                                 data.window, data.window, data.window });
    // The menu widget itself is captured, not a window holding it.
    return writer.write(*view.menu(), QStringLiteral("menu-signed-in"));
}

bool renderTab(ScreenshotWriter &writer, SettingsSceneData &data, SettingsView::Tab tab, const QString &name)
{
    QWidget window;
    // Fixing the host at SettingsWindow::contentSize makes the tab lay out at that size.
    window.setFixedSize(SettingsWindow::contentSize);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Parented to window, so it is deleted along with it when renderTab returns.
    auto *view = new SettingsView(data.environment(), &window);
    layout->addWidget(view);
    view->setCurrentIndex(tab);
    window.show();
    // The Account tab loads the usage when it appears; let the fake backend answer.
    data.scheduler.advance(std::chrono::seconds(1));
    return writer.write(window, name);
}

} // namespace

ScreenshotScene settingsScene()
{
    return { QStringLiteral("settings"), [](ScreenshotWriter &writer) {
                // Fixes the default locale, so numbers and dates are formatted the same on any
                // machine.
                QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
                SettingsSceneData data;
                // Each later write is evaluated before && ok, so every tab is captured even after
                // a failure.
                bool ok = renderMenu(writer, data);
                ok = renderTab(writer, data, SettingsView::general, QStringLiteral("settings-general")) && ok;
                ok = renderTab(writer, data, SettingsView::hotkey, QStringLiteral("settings-hotkey")) && ok;
                ok = renderTab(writer, data, SettingsView::account, QStringLiteral("settings-account")) && ok;
                ok = renderTab(writer, data, SettingsView::about, QStringLiteral("settings-about")) && ok;
                return ok;
            } };
}

} // namespace kavel
