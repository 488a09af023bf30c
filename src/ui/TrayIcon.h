#pragma once

#include <QObject>

class QMenu;
class QSystemTrayIcon;

namespace kavel {

// The status item in the desktop's tray and its menu.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    void show();
    QMenu *menu() const { return m_menu; }

Q_SIGNALS:
    void quitRequested();

private:
    QMenu *m_menu;
    QSystemTrayIcon *m_icon;
};

} // namespace kavel
