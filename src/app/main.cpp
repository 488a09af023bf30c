// The composition root: builds the adapters, hands them to core and runs the launch sequence.

#include "PendingComponents.h"

#include "core/account/ExternalAuthConfiguration.h"
#include "core/app/AppDelegate.h"
#include "core/app/KavelApp.h"
#include "core/app/Logger.h"
#include "core/app/NotificationCenter.h"
#include "core/app/PlatformServices.h"
#include "core/app/QtScheduler.h"
#include "core/app/StderrLogSink.h"
#include "core/app/SystemRandom.h"
#include "core/settings/KavelSettings.h"
#include "core/settings/QSettingsPreferenceStore.h"
#include "platform/linux/AtspiAccessibilityApi.h"
#include "platform/linux/BuildBundleInfo.h"
#include "platform/linux/JournalLogSink.h"
#include "platform/linux/LinuxHostInfo.h"
#include "platform/linux/QtAppShell.h"
#include "platform/linux/UnixSignalWatcher.h"
#include "ui/IconCatalog.h"
#include "ui/TrayIcon.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include <csignal>

using namespace kavel;

namespace {

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

} // namespace

int main(int argc, char **argv)
{
    StderrLogSink processLog;
    JournalLogSink systemLog;
    LinuxHostInfo hostInfo(argumentsOf(argc, argv), buildBundleInfo());

    // Refuse to start before any window or watcher exists, and without needing a display.
    Logger logger(processLog, &systemLog);
    if (const auto failure
        = KavelApp::validateExternalAuthConfiguration(ExternalAuthConfiguration::current(hostInfo))) {
        logger.error(*failure);
        return KavelApp::configurationFailureStatus;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavel"));
    QApplication::setApplicationVersion(hostInfo.bundleInfo().version);
    QApplication::setDesktopFileName(hostInfo.bundleInfo().identifier);
    QApplication::setWindowIcon(IconCatalog::applicationIcon());
    QApplication::setQuitOnLastWindowClosed(false);

    QSettingsPreferenceStore preferences(QSettingsPreferenceStore::standardDomainPath());
    QSettingsPreferenceStore sharedGroupPreferences(QSettingsPreferenceStore::sharedGroupSuitePath());
    QtScheduler scheduler;
    SystemRandom random;
    QtAppShell appShell;
    AtspiAccessibilityApi accessibility;

    PlatformServices services;
    services.preferences = &preferences;
    services.sharedGroupPreferences = &sharedGroupPreferences;
    services.hostInfo = &hostInfo;
    services.scheduler = &scheduler;
    services.random = &random;
    services.processLog = &processLog;
    services.systemLog = &systemLog;
    services.appShell = &appShell;
    services.accessibility = &accessibility;
    installPlatformServices(services);

    SignedOutSessionCoordinator sessionCoordinator(Logger::shared());
    UnavailableWindow onboardingWindow(Logger::shared(), QStringLiteral("OnboardingWindow"));
    UnavailableWindow permissionWindow(Logger::shared(), QStringLiteral("AccessibilityPermissionWindow"));
    UnavailableHotkeyWatcher hotkeyManager(Logger::shared());
    UnavailableClipboardWatcher clipboardMonitor(Logger::shared());
    UnavailableSignInURLHandler googleSignIn;

    AppDelegate delegate(AppDelegateDependencies {
        .appShell = appShell,
        .accessibility = accessibility,
        .settings = KavelSettings::shared(),
        .scheduler = scheduler,
        .notifications = NotificationCenter::shared(),
        .logger = Logger::shared(),
        .arguments = hostInfo.arguments(),
        .authSessionCoordinator = sessionCoordinator,
        .onboardingWindow = onboardingWindow,
        .accessibilityPermissionWindow = permissionWindow,
        .hotkeyManager = hotkeyManager,
        .clipboardMonitor = clipboardMonitor,
        .googleSignIn = googleSignIn,
        .createTextCaptureService = [] {},
        .createPanelManager = [] {},
    });

    TrayIcon tray;
    QObject::connect(&tray, &TrayIcon::quitRequested, &app, &QCoreApplication::quit);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray.show();
    } else {
        Logger::shared().log(
            QStringLiteral("[KavelApp] No system tray is available; Kavel keeps running without its icon"));
    }

    UnixSignalWatcher signalWatcher({ SIGTERM, SIGINT, SIGHUP });
    QObject::connect(&signalWatcher, &UnixSignalWatcher::received, &app, [](int) { QCoreApplication::quit(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });

    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    return QApplication::exec();
}
