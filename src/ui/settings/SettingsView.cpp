/*
 * Builds the settings tab widget. It creates the three view models as Qt children of itself from
 * the environment's services, and wraps each tab's content in a frameless scroll area. Tabs are
 * added in the order general, hotkey, account, about, which matches the Tab enum, so tabContent
 * can use an enum value as the tab index.
 */
#include "ui/settings/SettingsView.h"

#include "core/hotkey/HotkeyRecorder.h"
#include "core/settingswindow/AccountSettingsViewModel.h"
#include "core/settingswindow/GeneralSettingsViewModel.h"
#include "core/settingswindow/HotkeySettingsViewModel.h"
#include "ui/IconCatalog.h"
#include "ui/settings/AboutSettingsTab.h"
#include "ui/settings/AccountSettingsTab.h"
#include "ui/settings/GeneralSettingsTab.h"
#include "ui/settings/HotkeySettingsTab.h"

#include <QScrollArea>

namespace kavel {

SettingsView::SettingsView(const SettingsEnvironment &environment, QWidget *parent)
    : QTabWidget(parent)
    , m_general(new GeneralSettingsViewModel(environment.settings, environment.launchAtLogin, this))
    , m_hotkey(new HotkeySettingsViewModel(environment.settings, environment.hotkeyManager,
                                           environment.clipboardMonitor, this))
    , m_account(new AccountSettingsViewModel(environment.authStateManager, environment.accountUsageService, this))
{
    setDocumentMode(true);
    addScrollingTab(new GeneralSettingsTab(*m_general), QStringLiteral("gear"), QStringLiteral("General"));
    addScrollingTab(
        new HotkeySettingsTab(*m_hotkey, { environment.keyEvents, environment.settings, environment.hotkeyManager }),
        QStringLiteral("keyboard"), QStringLiteral("Hotkey"));
    addScrollingTab(new AccountSettingsTab(*m_account, environment.accountSignIn), QStringLiteral("person.crop.circle"),
                    QStringLiteral("Account"));
    addScrollingTab(new AboutSettingsTab(environment.infoDictionary), QStringLiteral("info.circle"),
                    QStringLiteral("About"));
}

void SettingsView::addScrollingTab(QWidget *content, const QString &symbol, const QString &label)
{
    // A long tab (or a large font) scrolls rather than being cut off.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Only vertical scrolling: SettingsWindow widens the window instead so that content fits
    // across.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    addTab(scroll, IconCatalog::icon(symbol), label);
}

QWidget *SettingsView::tabContent(Tab tab) const
{
    // Returns null for any index whose page is not a QScrollArea, including an index out of range,
    // where widget() gives null.
    const auto *scroll = qobject_cast<QScrollArea *>(widget(tab));
    return scroll ? scroll->widget() : nullptr;
}

} // namespace kavel
