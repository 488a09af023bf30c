/*
 * Maps the symbol names the views use to a freedesktop theme icon name and a bundled SVG, through
 * one constant table searched from the top. icon asks the desktop theme first and falls back to
 * the bundled drawing; applicationIcon skips the theme and uses the bundled file directly.
 */
#include "ui/IconCatalog.h"

#include <QHash>

namespace kavel {

namespace {

// One row of the table. Several symbols may share a theme name or a drawing; for example, both
// checkmark.circle rows fall back to "check".
struct IconRow
{
    const char *symbol;
    const char *themeName;
    const char *fallback; // file under :/icons
};

// Every symbol the windows and the panel draw.
constexpr IconRow kIcons[] = {
    { "character.book.closed", "accessories-dictionary", "kavel" },
    { "character.book.closed.fill", "accessories-dictionary", "kavel" },
    { "arrow.clockwise", "view-refresh", "refresh" },
    { "arrow.left.arrow.right", "object-flip-horizontal", "swap" },
    { "arrow.right", "go-next", "arrow-right" },
    { "chart.line.uptrend.xyaxis.circle.fill", "utilities-system-monitor", "usage" },
    { "checkmark.circle", "emblem-default", "check" },
    { "checkmark.circle.fill", "emblem-default", "check" },
    { "chevron.down", "pan-down-symbolic", "chevron-down" },
    { "clock.arrow.circlepath", "document-open-recent", "history" },
    { "clock.badge.exclamationmark", "appointment-missed", "quota" },
    { "doc.text", "text-x-generic", "document" },
    { "exclamationmark.octagon.fill", "dialog-error", "error" },
    { "exclamationmark.triangle.fill", "dialog-warning", "warning" },
    { "eye.slash", "view-conceal-symbolic", "hidden" },
    { "gear", "preferences-system", "gear" },
    { "globe", "preferences-desktop-locale", "globe" },
    { "hand.raised.fill", "security-medium", "permission" },
    { "info.circle", "dialog-information", "info" },
    { "keyboard", "input-keyboard", "keyboard" },
    { "person.crop.circle", "avatar-default", "account" },
    { "person.crop.circle.badge.checkmark", "avatar-default", "account" },
    { "text.alignleft", "format-justify-left", "document" },
    { "text.badge.checkmark", "tools-check-spelling", "verify" },
    { "text.justify", "format-justify-fill", "document" },
    { "textformat.abc", "tools-check-spelling", "verify" },
    { "xmark.circle.fill", "window-close", "close" },
};

const IconRow *find(const QString &symbol)
{
    for (const IconRow &row : kIcons) {
        // Matching is exact and case-sensitive, and the first matching row wins.
        if (symbol == QLatin1String(row.symbol)) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

QString IconCatalog::themeName(const QString &symbol)
{
    const IconRow *row = find(symbol);
    // An unknown symbol gives an empty theme name.
    return row ? QString::fromLatin1(row->themeName) : QString();
}

QString IconCatalog::fallbackResource(const QString &symbol)
{
    const IconRow *row = find(symbol);
    // An unknown symbol still yields a path, ":/icons/kavel.svg"; "gear" gives ":/icons/gear.svg".
    return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(row ? row->fallback : "kavel"));
}

QIcon IconCatalog::icon(const QString &symbol)
{
    // The bundled drawing is used whenever the theme has no icon by that name, including the empty
    // name of an unknown symbol.
    return QIcon::fromTheme(themeName(symbol), QIcon(fallbackResource(symbol)));
}

QIcon IconCatalog::applicationIcon()
{
    // The tray shows Kavel's own mark, not a generic theme icon.
    return QIcon(fallbackResource(QStringLiteral("character.book.closed")));
}

} // namespace kavel
