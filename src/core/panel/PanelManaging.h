#pragma once

#include "PanelMode.h"

namespace kavel {

// The panel as the tray menu and the settings drive it.
class PanelManaging
{
public:
    virtual ~PanelManaging() = default;
    // Opens the panel in `mode` with the non-hotkey placement; nothing is captured and no action runs.
    virtual void showPanel(PanelMode mode) = 0;
    // An existing panel takes the language pair from the settings.
    virtual void syncLanguagesFromSettings() = 0;
};

} // namespace kavel
