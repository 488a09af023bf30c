/*
 * Maps a trigger action to its notification name and its log label; only translate picks the
 * translate side, and verify gets the other.
 */
#include "core/hotkey/HotkeyTriggerAction.h"

#include "core/app/NotificationNames.h"

namespace kavel {

QString notificationName(HotkeyTriggerAction action)
{
    return action == HotkeyTriggerAction::translate ? NotificationNames::translateHotkeyTriggered
                                                    : NotificationNames::hotkeyTriggered;
}

QString logName(HotkeyTriggerAction action)
{
    return action == HotkeyTriggerAction::translate ? QStringLiteral("Translate") : QStringLiteral("Verify");
}

} // namespace kavel
