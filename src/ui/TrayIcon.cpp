#include "ui/TrayIcon.h"

#include "ui/IconCatalog.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace kavel {

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent)
    , m_menu(new QMenu)
    , m_icon(new QSystemTrayIcon(IconCatalog::applicationIcon(), this))
{
    m_icon->setToolTip(QStringLiteral("Kavel"));
    QAction *quit = m_menu->addAction(QStringLiteral("Quit Kavel"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(quit, &QAction::triggered, this, &TrayIcon::quitRequested);
    m_icon->setContextMenu(m_menu);
}

TrayIcon::~TrayIcon()
{
    delete m_menu;
}

void TrayIcon::show()
{
    m_icon->show();
}

} // namespace kavel
