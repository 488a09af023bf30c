#pragma once

#include "core/hotkey/HotkeyTriggerAction.h"

#include <optional>

namespace kavel {

// Drops a second delivery of the same hotkey press (both observers may see one press).
// Main thread only.
class HotkeyTriggerDeduplicator
{
public:
    // Presses of the same action closer than this, either way in time, are one press.
    static constexpr double duplicateWindow = 0.08;

    struct TriggerReceipt
    {
        HotkeyTriggerAction trigger;
        double timestamp; // the key event's own clock: seconds since boot
    };

    // True, and remembered, when the press is to be handled; false for a duplicate.
    bool shouldHandle(HotkeyTriggerAction action, double timestamp);
    void reset() { m_lastTriggerReceipt.reset(); }

private:
    std::optional<TriggerReceipt> m_lastTriggerReceipt;
};

} // namespace kavel
