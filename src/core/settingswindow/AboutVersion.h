#pragma once

#include <QString>
#include <QVariantMap>

namespace kavel::AboutVersion {

// "<short version> (<build>)" from the bundle information; "1.0" and "1" stand in for a value
// that is absent or not text.
QString versionText(const QVariantMap &infoDictionary);

} // namespace kavel::AboutVersion
