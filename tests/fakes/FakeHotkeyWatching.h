#pragma once

#include "core/app/LaunchCollaborators.h"

namespace kavel::testing {

// A hotkey watcher that only counts starts and stops.
class FakeHotkeyWatching : public HotkeyWatching
{
public:
    void start() override
    {
        ++starts;
        running = true;
    }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }

    bool running = false;
    int starts = 0;
};

} // namespace kavel::testing
