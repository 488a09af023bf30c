/*
 * Scans a desktop file line by line for a key inside the [Desktop Entry] group and returns its
 * trimmed value; an unreadable file or an absent key gives nothing.
 */
#include "platform/linux/DesktopEntry.h"

#include <QFile>

namespace kavel {

std::optional<QString> desktopEntryValue(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return std::nullopt;
    }
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
        } else if (inEntry && line.section(QLatin1Char('='), 0, 0).trimmed() == key) {
            // Only the first '=' splits the line, so "Exec = run --a=b" gives "run --a=b".
            return line.section(QLatin1Char('='), 1).trimmed();
        }
    }
    return std::nullopt;
}

} // namespace kavel
