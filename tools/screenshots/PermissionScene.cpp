/*
 * Renders the accessibility permission window twice: with the process untrusted, then trusted.
 * Small local stubs take the place of the system. StillAccessibility answers isProcessTrusted with
 * a fixed value and returns empty results for element queries. InstalledSettings reports the
 * settings program as openable, and IdleHotkeys never runs. Each render builds its own temporary
 * settings store, then a coordinator and view model over these stubs.
 */
#include "PermissionScene.h"

#include "FixedClock.h"
#include "ScreenshotWriter.h"

#include "core/accessibility/AccessibilityPermissionCoordinator.h"
#include "core/accessibility/AccessibilityPermissionViewModel.h"
#include "core/accessibility/AccessibilitySettingsOpening.h"
#include "core/app/LaunchCollaborators.h"
#include "core/ports/AccessibilityApi.h"
#include "core/settings/KavelSettings.h"
#include "core/settings/QSettingsPreferenceStore.h"
#include "ui/permission/AccessibilityPermissionView.h"

#include <QTemporaryDir>

namespace kavel {

namespace {

class StillAccessibility : public AccessibilityApi
{
public:
    explicit StillAccessibility(bool trusted)
        : m_trusted(trusted)
    { }
    // The argument is ignored, so asking never changes the answer during a capture.
    bool isProcessTrusted(bool) override { return m_trusted; }
    AXElement systemWideElement() override { return {}; }
    AXElement applicationElement(qint64) override { return {}; }
    AXResult copyAttribute(const AXElement &, const QString &) override { return {}; }
    AXResult copyParameterizedAttribute(const AXElement &, const QString &, const AXValue &) override { return {}; }

private:
    bool m_trusted;
};

class InstalledSettings : public AccessibilitySettingsOpening
{
public:
    bool canOpen() const override { return true; }
    bool open() override { return true; }
};

class IdleHotkeys : public HotkeyWatching
{
public:
    void start() override { }
    void stop() override { }
    bool isRunning() const override { return false; }
};

bool render(ScreenshotWriter &writer, bool granted, const QString &name)
{
    QTemporaryDir folder;
    QSettingsPreferenceStore store(folder.filePath(QStringLiteral("kavel.conf")));
    KavelSettings settings(store, [] { return Language(Language::english); });
    StillAccessibility accessibility(granted);
    IdleHotkeys hotkeys;
    // Frozen at the current time. Its timers never fire, so no timer the coordinator sets can
    // change the window during capture.
    FixedClock clock(QDateTime::currentDateTime());
    InstalledSettings settingsProgram;
    AccessibilityPermissionCoordinator coordinator(accessibility, settings, hotkeys, clock, settingsProgram);
    AccessibilityPermissionViewModel viewModel(coordinator, clock);
    AccessibilityPermissionView view(viewModel);
    view.setWindowTitle(QStringLiteral("Kavel — Accessibility Permission"));
    return writer.write(view, name);
}

} // namespace

ScreenshotScene permissionScene()
{
    return { QStringLiteral("permission"), [](ScreenshotWriter &writer) {
                // && skips the granted image if the first render fails.
                return render(writer, false, QStringLiteral("permission-window"))
                    && render(writer, true, QStringLiteral("permission-window-granted"));
            } };
}

} // namespace kavel
