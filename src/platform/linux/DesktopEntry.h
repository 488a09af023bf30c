#pragma once

#include <QString>

#include <optional>

namespace kavel {

// The value of a key in a desktop file's [Desktop Entry] group (localised keys such as Name[sv] are other keys).
std::optional<QString> desktopEntryValue(const QString &path, const QString &key);

} // namespace kavel
