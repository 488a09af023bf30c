#pragma once

#include <QIcon>
#include <QString>

namespace kavel {

// Icons by the symbol names the views use, from the desktop's icon theme with Kavel's own
// drawings as fall-back.
class IconCatalog
{
public:
    // The freedesktop icon name for a symbol; empty when the symbol is unknown.
    static QString themeName(const QString &symbol);
    // The bundled drawing for a symbol.
    static QString fallbackResource(const QString &symbol);
    static QIcon icon(const QString &symbol);
    // The application's own icon (the tray item).
    static QIcon applicationIcon();
};

} // namespace kavel
