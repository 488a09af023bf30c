#pragma once

#include <QPointF>

#include <optional>

namespace kavel {

class PreferenceStore;

// Where the user last left the panel: its top-left corner, kept across launches.
class PanelLastPosition
{
public:
    explicit PanelLastPosition(PreferenceStore &defaults)
        : m_defaults(defaults)
    { }

    // Absent unless the flag is stored and true.
    std::optional<QPointF> load() const;
    // A point writes all three keys; none removes them.
    void save(const std::optional<QPointF> &position);

private:
    PreferenceStore &m_defaults;
};

} // namespace kavel
