/*
 * Collects the preference key names as shared constants, so every reader and writer uses the same
 * spelling. The strings are the names stored in the INI files: renaming one makes values already
 * saved under the old name unreadable. The first group lives in kavel.conf and ends with the
 * panel's last position.
 */
#pragma once

#include <QString>

// Every preference key of the application. The last two live in the shared group suite.
namespace kavel::SettingsKeys {

inline const QString nativeLanguage = QStringLiteral("kavel_native_language");
inline const QString targetLanguage = QStringLiteral("kavel_target_language");
inline const QString hasCompletedOnboarding = QStringLiteral("kavel_has_completed_onboarding");
inline const QString hasPromptedAccessibility = QStringLiteral("kavel_has_prompted_accessibility");
inline const QString hotkeyEnabled = QStringLiteral("kavel_hotkey_enabled");
inline const QString verifyHotkeyConfig = QStringLiteral("kavel_verify_hotkey_config");
inline const QString translateHotkeyConfig = QStringLiteral("kavel_translate_hotkey_config");
inline const QString swapLanguagesShortcut = QStringLiteral("kavel_swap_languages_shortcut");
inline const QString recaptureShortcut = QStringLiteral("kavel_recapture_shortcut");
inline const QString translateModeShortcut = QStringLiteral("kavel_translate_mode_shortcut");
inline const QString verifyModeShortcut = QStringLiteral("kavel_verify_mode_shortcut");
inline const QString translationHistoryEnabled = QStringLiteral("kavel_translation_history_enabled");
inline const QString autoTranslateOnCapture = QStringLiteral("kavel_auto_translate_on_capture");
inline const QString clipboardMonitoringEnabled = QStringLiteral("kavel_clipboard_monitoring_enabled");
// Holds the whole translation history, the largest value written to kavel.conf.
inline const QString translationHistory = QStringLiteral("kavel_translation_history");
inline const QString panelHasLastPosition = QStringLiteral("kavel_panel_has_last_position");
inline const QString panelLastPositionX = QStringLiteral("kavel_panel_last_position_x");
inline const QString panelLastPositionY = QStringLiteral("kavel_panel_last_position_y");

// Shared group suite.
inline const QString appleSignInProfilePrefix = QStringLiteral("apple_sign_in_profile.");
// Unlike the application keys, this one carries no kavel_ prefix.
inline const QString hasSkippedAuth = QStringLiteral("hasSkippedAuth");

} // namespace kavel::SettingsKeys
