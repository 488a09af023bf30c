#pragma once

#include "core/app/LaunchCollaborators.h"
#include "ui/settings/SettingsEnvironment.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

namespace kavel {

class AppShell;
class SettingsView;

// The settings window: built when shown, so its tabs start from the stored values, and gone
// when closed. Showing it again while open only raises it.
class SettingsWindow : public QObject, public WindowPresenting
{
    Q_OBJECT

public:
    static constexpr QSize contentSize { 480, 500 };

    SettingsWindow(SettingsEnvironment environment, AppShell &appShell, QObject *parent = nullptr);
    ~SettingsWindow() override;

    void show() override;
    // The open window, or null.
    QWidget *window() const { return m_window; }
    SettingsView *view() const;

private:
    QWidget *build();

    SettingsEnvironment m_environment;
    AppShell &m_appShell;
    QPointer<QWidget> m_window;
};

} // namespace kavel
