#include "ui/TrayIcon.h"

#include "ui/IconCatalog.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace kavel {

TrayIcon::TrayIcon(QMenu *menu, QObject *parent)
    : QObject(parent)
    , m_icon(new QSystemTrayIcon(IconCatalog::applicationIcon(), this))
{
    m_icon->setToolTip(QStringLiteral("Kavel"));
    m_icon->setContextMenu(menu);
    // A left click opens the menu too, as a status item does.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && m_icon->contextMenu()) {
            m_icon->contextMenu()->popup(QCursor::pos());
        }
    });
}

void TrayIcon::show()
{
    m_icon->show();
}

} // namespace kavel
