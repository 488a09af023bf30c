/*
 * Maps each panel mode to its label; a value outside the enum gives an empty string.
 */
#include "PanelMode.h"

namespace kavel {

QString rawValue(PanelMode mode)
{
    switch (mode) {
    case PanelMode::translate:
        return QStringLiteral("Translate");
    case PanelMode::verify:
        return QStringLiteral("Verify");
    }
    return {};
}

} // namespace kavel
