#pragma once

#include <QObject>

class QMenu;
class QSystemTrayIcon;

namespace kavel {

// The status item in the desktop's tray, opening the given menu.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    explicit TrayIcon(QMenu *menu, QObject *parent = nullptr);

    void show();
    QSystemTrayIcon *icon() const { return m_icon; }

private:
    QSystemTrayIcon *m_icon;
};

} // namespace kavel
