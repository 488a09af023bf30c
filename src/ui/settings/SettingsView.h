#pragma once

#include "ui/settings/SettingsEnvironment.h"

#include <QTabWidget>

namespace kavel {

class AccountSettingsViewModel;
class GeneralSettingsViewModel;
class HotkeySettingsViewModel;

// The four settings tabs: General, Hotkey, Account and About. Each reads the preferences when it
// is built, so a new view shows what was changed elsewhere meanwhile.
class SettingsView : public QTabWidget
{
    Q_OBJECT

public:
    enum Tab { general, hotkey, account, about };

    explicit SettingsView(const SettingsEnvironment &environment, QWidget *parent = nullptr);

    // The tab's own content, inside its scroll area.
    QWidget *tabContent(Tab tab) const;

private:
    void addScrollingTab(QWidget *content, const QString &symbol, const QString &label);

    GeneralSettingsViewModel *m_general;
    HotkeySettingsViewModel *m_hotkey;
    AccountSettingsViewModel *m_account;
};

} // namespace kavel
