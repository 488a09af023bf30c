// The composition root: builds the adapters, hands them to core and runs the launch sequence.

#include "CommandLineInfo.h"
#include "PanelAssembly.h"
#include "TrayShell.h"

#include "core/accessibility/AccessibilityPermissionCoordinator.h"
#include "core/account/AccountSignIn.h"
#include "core/account/AppleSignInProfileStoring.h"
#include "core/account/AuthService.h"
#include "core/account/AuthStateManager.h"
#include "core/account/ExternalAuthConfiguration.h"
#include "core/account/MacAuthSessionCoordinator.h"
#include "core/app/AppDelegate.h"
#include "core/app/KavelApp.h"
#include "core/app/Logger.h"
#include "core/app/NotificationCenter.h"
#include "core/app/PlatformServices.h"
#include "core/app/QtScheduler.h"
#include "core/app/StderrLogSink.h"
#include "core/app/SystemRandom.h"
#include "core/backend/APIConfig.h"
#include "core/backend/AccountUsageService.h"
#include "core/backend/AuthServiceBearerTokens.h"
#include "core/backend/QtHttpTransport.h"
#include "core/capture/TextCaptureService.h"
#include "core/clipboard/ClipboardMonitor.h"
#include "core/history/KavelTranslationHistory.h"
#include "core/hotkey/HotkeyManager.h"
#include "core/hotkey/HotkeyRecorder.h"
#include "core/settings/KavelSettings.h"
#include "core/settings/PreferenceWriterLock.h"
#include "core/settings/QSettingsPreferenceStore.h"
#include "platform/linux/AppleWebSignIn.h"
#include "platform/linux/AtspiAccessibilityApi.h"
#include "platform/linux/BuildBundleInfo.h"
#include "platform/linux/DBusSingleInstance.h"
#include "platform/linux/DesktopAccessibilitySettings.h"
#include "platform/linux/DevelopmentSignIn.h"
#include "platform/linux/DisplayAvailability.h"
#include "platform/linux/EnchantSpellChecker.h"
#include "platform/linux/GoogleBrowserSignIn.h"
#include "platform/linux/JournalLogSink.h"
#include "platform/linux/LibsecretKeychain.h"
#include "platform/linux/LinuxHostInfo.h"
#include "platform/linux/QtAppShell.h"
#include "platform/linux/QtClipboard.h"
#include "platform/linux/UnixSignalWatcher.h"
#include "platform/linux/X11KeyEventSource.h"
#include "platform/linux/X11Workspace.h"
#include "platform/linux/XdgAutostartLoginItems.h"
#include "ui/IconCatalog.h"
#include "ui/account/AccountSessionWindow.h"
#include "ui/history/HistoryWindow.h"
#include "ui/onboarding/OnboardingWindow.h"
#include "ui/permission/AccessibilityPermissionWindow.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include <csignal>
#include <cstdio>

using namespace kavel;

namespace {

// Decodes each argv entry with the local 8-bit encoding and keeps the program path at index 0.
QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

// Callback URLs go to whichever browser sign-in is waiting for one.
class BrowserSignInURLs : public SignInURLHandling
{
public:
    BrowserSignInURLs(GoogleBrowserSignIn &google, AppleWebSignIn &apple)
        : m_google(google)
        , m_apple(apple)
    { }

    // Google is offered the URL first, and Apple only when Google declines it; the result is true
    // when either one took it.
    bool handle(const QUrl &url) override { return m_google.handle(url) || m_apple.handle(url); }

private:
    GoogleBrowserSignIn &m_google;
    AppleWebSignIn &m_apple;
};

} // namespace

int main(int argc, char **argv)
{
    // The log sinks are declared first, so they exist before any logging and are destroyed after
    // everything else in main.
    StderrLogSink processLog;
    JournalLogSink systemLog;
    LinuxHostInfo hostInfo(argumentsOf(argc, argv), buildBundleInfo());

    // Help and version are answered before any logger, configuration check or display is needed;
    // they print to stdout and exit with status 0.
    if (const auto info = CommandLineInfo::answer(hostInfo.arguments(), hostInfo.bundleInfo())) {
        std::fputs(info->toLocal8Bit().constData(), stdout);
        return 0;
    }

    // Refuse to start before any window or watcher exists, and without needing a display.
    Logger logger(processLog, &systemLog);
    // The sign-in configuration is read from the host information and validated before any Qt
    // application exists; a failure is logged and ends the process with the configuration failure
    // status.
    const ExternalAuthConfiguration authConfiguration = ExternalAuthConfiguration::current(hostInfo);
    if (const auto failure = KavelApp::validateExternalAuthConfiguration(authConfiguration)) {
        logger.error(*failure);
        return KavelApp::configurationFailureStatus;
    }

    // This check runs before QApplication is constructed, so a missing display ends with a logged
    // message and its own exit status.
    if (const auto missing = DisplayAvailability::missingDisplay()) {
        logger.error(QStringLiteral("[KavelApp] ") + *missing);
        return DisplayAvailability::noDisplayStatus;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavel"));
    QApplication::setApplicationVersion(hostInfo.bundleInfo().version);
    QApplication::setDesktopFileName(hostInfo.bundleInfo().identifier);
    QApplication::setWindowIcon(IconCatalog::applicationIcon());
    // Closing the last window must not end the process, because the tray item keeps Kavel running.
    QApplication::setQuitOnLastWindowClosed(false);

    // A later launch (a sign-in callback opened by the browser, a second start) goes to the running one.
    // One that holds the name without answering is hung, not gone: never run beside it.
    DBusSingleInstance singleInstance(logger, hostInfo.bundleInfo().identifier);
    // There are three outcomes: this process becomes the instance; its arguments are handed to a
    // running instance, which exits 0; or a holder of the name did not answer, which exits with
    // the already-running status.
    if (const auto launch = singleInstance.establish(hostInfo.arguments());
        launch != DBusSingleInstance::Launch::instance) {
        return launch == DBusSingleInstance::Launch::handedOver ? 0 : DBusSingleInstance::alreadyRunningStatus;
    }
    // The preferences folder lock stops a second writer even after the D-Bus check has passed;
    // failing to take it exits with the same already-running status.
    PreferenceWriterLock preferencesLock(QSettingsPreferenceStore::folderPath());
    if (!preferencesLock.tryLock(logger)) {
        return DBusSingleInstance::alreadyRunningStatus;
    }

    QSettingsPreferenceStore preferences(QSettingsPreferenceStore::standardDomainPath());
    QSettingsPreferenceStore sharedGroupPreferences(QSettingsPreferenceStore::sharedGroupSuitePath());
    // Declared first among the services so that it is destroyed last.
    QtHttpTransport httpTransport;
    QtScheduler scheduler;
    SystemRandom random;
    QtAppShell appShell;
    AtspiAccessibilityApi accessibility(logger);
    X11KeyEventSource keyEvents(logger);
    X11Workspace workspace(logger);
    QtClipboard clipboard(logger);
    LibsecretKeychain keychain(logger);
    EnchantSpellChecker spellChecker(logger);
    XdgAutostartLoginItems loginItems(logger, hostInfo.bundleInfo().identifier, hostInfo.executablePath());

    // The struct holds raw pointers to the locals above, so those locals must stay alive while the
    // installed services may be used; they live until main returns.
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
    services.keyEvents = &keyEvents;
    services.workspace = &workspace;
    services.clipboard = &clipboard;
    services.keychain = &keychain;
    services.spellChecker = &spellChecker;
    services.loginItems = &loginItems;
    services.httpTransport = &httpTransport;
    installPlatformServices(services);

    // The callback scheme falls back to the bundle identifier when the configuration gives none,
    // and the Google client ID then falls back to that scheme.
    const QString callbackScheme = authConfiguration.callbackURLScheme().value_or(hostInfo.bundleInfo().identifier);
    const DevelopmentSignIn development(hostInfo, Logger::shared());
    // The transport trusts the development certificates on loopback before the sign-in and auth
    // services that use it are built.
    httpTransport.trustOnLoopback(development.certificates());
    GoogleBrowserSignIn googleSignIn(Logger::shared(), workspace, httpTransport, scheduler,
                                     authConfiguration.googleReversedClientID.value_or(callbackScheme),
                                     development.googleEndpoints().value_or(GoogleOAuthEndpoints {}));
    // Apple sign-in counts as configured only when a relay URL is found; appleConfigured below
    // follows that.
    const std::optional<QUrl> appleRelay = AppleWebSignIn::relayFromConfiguration(hostInfo);
    AppleWebSignIn appleSignIn(Logger::shared(), workspace, scheduler, callbackScheme, appleRelay);
    BrowserSignInURLs signInURLs(googleSignIn, appleSignIn);

    AuthService authService({
        .baseURL = QUrl(APIConfig::baseURL()),
        .transport = httpTransport,
        .scheduler = scheduler,
        .random = random,
        .keychain = keychain,
        .providerSessionManager
        = AuthService::makeDefaultProviderSessionManager(hostInfo, keychain, httpTransport, scheduler),
        .logger = &Logger::shared(),
    });
    // The auth state and the Apple profiles are kept in the shared group preferences, not in the
    // app's own domain.
    AuthStateManager authStateManager(authService, &sharedGroupPreferences, hostInfo);
    UserDefaultsAppleSignInProfileStore appleProfiles(&sharedGroupPreferences);
    const AccountSignIn accountSignIn {
        .stateManager = authStateManager,
        .google = googleSignIn,
        .apple = appleSignIn,
        .appleProfiles = appleProfiles,
        .host = hostInfo,
        .configuration = authConfiguration,
        .appleConfigured = appleRelay.has_value(),
    };
    AccountSessionWindow accountWindow(accountSignIn);
    MacAuthSessionCoordinator sessionCoordinator(authStateManager, authService, accountWindow);

    AuthServiceBearerTokens bearerTokens(authService);
    AccountUsageService accountUsageService(httpTransport, bearerTokens, scheduler, random);
    // Nothing is built here yet; the panel manager is made on the first panelManager() call.
    PanelAssembly panel(
        { sessionCoordinator, accountUsageService, appShell, workspace, scheduler, hostInfo.bundleInfo().identifier });

    OnboardingWindow onboardingWindow(
        { { authStateManager, KavelSettings::shared(), accessibility, scheduler },
          accountSignIn,
          accountWindow,
          HotkeyManager::shared(),
          HotkeyRecorder::Services { keyEvents, KavelSettings::shared(), HotkeyManager::shared() } });
    DesktopAccessibilitySettings accessibilitySettings(Logger::shared());
    AccessibilityPermissionCoordinator permissionCoordinator(accessibility, KavelSettings::shared(),
                                                             HotkeyManager::shared(), scheduler, accessibilitySettings);
    AccessibilityPermissionWindow permissionWindow(permissionCoordinator, scheduler, appShell);
    // The tray menu's "History" opens this one window.
    HistoryWindow historyWindow(KavelTranslationHistory::shared(), NotificationCenter::shared(), scheduler, appShell);

    // The two create callbacks return nothing: calling them only makes sure the text capture
    // singleton and the panel manager exist. createPanelManager holds panel by reference, which
    // stays valid while main runs.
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
        .hotkeyManager = HotkeyManager::shared(),
        .clipboardMonitor = ClipboardMonitor::shared(),
        .googleSignIn = signInURLs,
        .createTextCaptureService = [] { TextCaptureService::shared(); },
        .createPanelManager = [&panel] { panel.panelManager(); },
    });

    // Calling panel.panelManager() here builds the manager before the delegate's launch step runs.
    // Launch at login is offered only when Kavel is not running from the build folder.
    TrayShell shell({ KavelSettings::shared(), loginItems, !loginItems.runsFromBuildFolder(), HotkeyManager::shared(),
                      ClipboardMonitor::shared(), keyEvents, authStateManager, sessionCoordinator, accountWindow,
                      accountSignIn, historyWindow, &panel.panelManager(), appShell, accountUsageService,
                      hostInfo.bundleInfo().infoDictionary });
    QObject::connect(&shell, &TrayShell::quitRequested, &app, &QCoreApplication::quit);
    // On a desktop without a system tray, start opens the settings window instead.
    shell.start(QSystemTrayIcon::isSystemTrayAvailable());

    // SIGTERM, SIGINT and SIGHUP all end the event loop through quit, so the aboutToQuit work
    // below still runs.
    UnixSignalWatcher signalWatcher({ SIGTERM, SIGINT, SIGHUP });
    QObject::connect(&signalWatcher, &UnixSignalWatcher::received, &app, [](int) { QCoreApplication::quit(); });
    // URLs forwarded by later launches go to the delegate; a plain second start shows the settings
    // window.
    QObject::connect(&singleInstance, &DBusSingleInstance::urlsReceived, &delegate, &AppDelegate::openURLs);
    QObject::connect(&singleInstance, &DBusSingleInstance::activationRequested, &shell,
                     [&shell] { shell.settingsWindow().show(); });
    // The delegate's termination work runs first and the history flush second, both while every
    // local in main still exists.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] {
        delegate.applicationWillTerminate();
        // The last history write lands while the preference store still exists.
        KavelTranslationHistory::shared().flush();
    });

    // The zero-delay timer runs the launch steps once the event loop has started, and then opens
    // any URLs given on this process's own command line.
    QTimer::singleShot(0, &delegate, [&delegate, &hostInfo] {
        delegate.applicationDidFinishLaunching();
        delegate.openURLs(DBusSingleInstance::urlsIn(hostInfo.arguments()));
    });
    return QApplication::exec();
}
