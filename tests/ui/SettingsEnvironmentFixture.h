/*
 * Assembles the settings environment from fakes on top of AccountStateFixture. Members are built
 * in declaration order, and later members take earlier ones: for example hotkeyManager uses keys,
 * accessibility, workspace, settings, notifications and logger, all declared above it. So a
 * reordering must keep dependencies first. The constructor fills the fake usage service's answer
 * queue, and environment() bundles references, including the current *manager and *signIn.
 */
#pragma once

#include "AccountStateFixture.h"

#include "FakeAccessibilityApi.h"
#include "FakeClipboard.h"
#include "FakeKeyEventSource.h"
#include "FakeLoginItems.h"
#include "FakeUsageService.h"
#include "FakeWorkspace.h"
#include "RecordingLogSink.h"

#include "core/app/LaunchAtLoginManager.h"
#include "core/app/Logger.h"
#include "core/app/NotificationCenter.h"
#include "core/clipboard/ClipboardMonitor.h"
#include "core/hotkey/HotkeyManager.h"
#include "core/settings/KavelSettings.h"
#include "ui/settings/SettingsEnvironment.h"

namespace kavel::testing {

// Everything the settings window and the tray menu drive, over in-memory ports and the fake clock.
// Every usage load of the Account tab is answered, a second later, with a fifth of the budget used.
struct SettingsEnvironmentFixture : AccountStateFixture
{
    FakePreferenceStore store;
    // The language callback always answers English, so settings never depend on the machine's
    // locale.
    KavelSettings settings { store, [] { return Language(Language::english); } };
    FakeLoginItems loginItems;
    LaunchAtLoginManager launchAtLogin { loginItems, true };
    FakeKeyEventSource keys;
    FakeAccessibilityApi accessibility;
    FakeWorkspace workspace;
    NotificationCenter notifications;
    RecordingLogSink log;
    Logger logger { log, nullptr };
    HotkeyManager hotkeyManager { keys, accessibility, workspace, scheduler, settings, notifications, logger };
    FakeClipboard clipboard;
    ClipboardMonitor clipboardMonitor { clipboard, workspace, scheduler, notifications };
    FakeUsageService usage { scheduler };
    QVariantMap info { { QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.3") },
                       { QStringLiteral("CFBundleVersion"), QStringLiteral("41") } };

    SettingsEnvironmentFixture()
    {
        AccountUsageResponse answer;
        answer.usage = { 30, 5'000'000, 1'000'000, 4'000'000, 20, false, std::nullopt };
        // 64 identical answers, so up to 64 usage loads in one test find a queued reply.
        for (int i = 0; i < 64; ++i) {
            usage.answers.append(answer);
        }
    }

    SettingsEnvironment environment() { return environment(launchAtLogin); }
    // This overload lets a test pass a different LaunchAtLoginManager; the plain overload uses the
    // fixture's own.
    SettingsEnvironment environment(LaunchAtLoginManager &launch)
    {
        return { settings, launch, hotkeyManager, clipboardMonitor, keys, *manager, usage, *signIn, info };
    }
};

} // namespace kavel::testing
