// Makes the session's user the one the benchmark measures: through the first run, English to German,
// and signed in with the development account against the running development backend, so Kavel
// starts straight into the tray as it does every day after the first.
//
// usage: kavel_bench_user   (KAVEL_API_BASE_URL and the sign-in values come from the environment)

#include "core/account/AuthService.h"
#include "core/account/AuthStateManager.h"
#include "core/app/Logger.h"
#include "core/app/QtScheduler.h"
#include "core/app/StderrLogSink.h"
#include "core/app/SystemRandom.h"
#include "core/backend/APIConfig.h"
#include "core/backend/QtHttpTransport.h"
#include "core/settings/QSettingsPreferenceStore.h"
#include "core/settings/SettingsKeys.h"
#include "platform/linux/BuildBundleInfo.h"
#include "platform/linux/LibsecretKeychain.h"
#include "platform/linux/LinuxHostInfo.h"

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <cstdio>

using namespace kavel;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    StderrLogSink sink;
    Logger logger(sink, nullptr);
    const LinuxHostInfo host(QCoreApplication::arguments(), buildBundleInfo());
    QSettingsPreferenceStore preferences(QSettingsPreferenceStore::standardDomainPath());
    QSettingsPreferenceStore sharedGroup(QSettingsPreferenceStore::sharedGroupSuitePath());
    LibsecretKeychain keychain(logger);
    QtHttpTransport transport;
    QtScheduler scheduler;
    SystemRandom random;
    AuthService service(AuthService::Dependencies {
        QUrl(APIConfig::baseURL()), transport, scheduler, random, keychain,
        AuthService::makeDefaultProviderSessionManager(host, keychain, transport, scheduler), &logger });
    AuthStateManager state(service, &sharedGroup, host);
    const auto session = QCoro::waitFor(state.signInForLocalDevelopment());
    if (!session) {
        std::fprintf(stderr, "kavel_bench_user: sign-in failed: %s\n", qPrintable(session.error().errorDescription()));
        return 1;
    }
    preferences.setBoolean(SettingsKeys::hasCompletedOnboarding, true);
    preferences.setBoolean(SettingsKeys::hasPromptedAccessibility, true);
    preferences.setString(SettingsKeys::nativeLanguage, QStringLiteral("EN"));
    preferences.setString(SettingsKeys::targetLanguage, QStringLiteral("DE"));
    return 0;
}
