#pragma once

#include <QString>

// Names of the process-wide notifications.
namespace kavel::NotificationNames {

inline const QString hotkeyTriggered = QStringLiteral("HotkeyManager.hotkeyTriggered");
inline const QString translateHotkeyTriggered = QStringLiteral("HotkeyManager.translateHotkeyTriggered");
inline const QString doubleCopyDetected = QStringLiteral("ClipboardMonitor.doubleCopyDetected");
inline const QString historyDidChange = QStringLiteral("KavelTranslationHistory.historyDidChange");

// User-info keys.
inline const QString frontmostPIDKey = QStringLiteral("frontmostPID");
inline const QString textKey = QStringLiteral("text");
// The triggering key event's time in seconds since boot, so the panel can take the keyboard with it.
inline const QString timestampKey = QStringLiteral("timestamp");

} // namespace kavel::NotificationNames
