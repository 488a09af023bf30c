/*
 * Only the last handled press is kept. A duplicate does not replace it, so the 0.08 s window runs
 * from the first copy: verify at 10.00 and again at 10.05 is dropped, while a press at 10.09 is
 * handled.
 */
#include "core/hotkey/HotkeyTriggerDeduplicator.h"

#include <cmath>

namespace kavel {

bool HotkeyTriggerDeduplicator::shouldHandle(HotkeyTriggerAction action, double timestamp)
{
    if (m_lastTriggerReceipt && m_lastTriggerReceipt->trigger == action
        && std::abs(m_lastTriggerReceipt->timestamp - timestamp) < duplicateWindow) {
        return false;
    }
    m_lastTriggerReceipt = TriggerReceipt { action, timestamp };
    return true;
}

} // namespace kavel
