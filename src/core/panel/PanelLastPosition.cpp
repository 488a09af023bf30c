/*
 * Persists the panel's last top-left corner in a preference store under three keys. A boolean flag
 * alone decides whether a position exists.
 */
#include "core/panel/PanelLastPosition.h"

#include "core/ports/PreferenceStore.h"
#include "core/settings/SettingsKeys.h"

namespace kavel {

std::optional<QPointF> PanelLastPosition::load() const
{
    if (!m_defaults.boolean(SettingsKeys::panelHasLastPosition).value_or(false)) {
        return std::nullopt;
    }
    // A flag without stored coordinates yields 0 for the missing axis.
    return QPointF(m_defaults.number(SettingsKeys::panelLastPositionX).value_or(0),
                   m_defaults.number(SettingsKeys::panelLastPositionY).value_or(0));
}

void PanelLastPosition::save(const std::optional<QPointF> &position)
{
    if (!position) {
        // All three keys are removed, so a later load sees no flag.
        m_defaults.remove(SettingsKeys::panelHasLastPosition);
        m_defaults.remove(SettingsKeys::panelLastPositionX);
        m_defaults.remove(SettingsKeys::panelLastPositionY);
        return;
    }
    m_defaults.setBoolean(SettingsKeys::panelHasLastPosition, true);
    m_defaults.setNumber(SettingsKeys::panelLastPositionX, position->x());
    m_defaults.setNumber(SettingsKeys::panelLastPositionY, position->y());
}

} // namespace kavel
