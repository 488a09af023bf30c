#include "devserver/ChatEngine.h"
#include "devserver/DevClock.h"
#include "devserver/DevServer.h"
#include "devserver/DevServerConfig.h"
#include "devserver/DictionaryEngine.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QUrl>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>

namespace {

// Many idle clients each hold a descriptor; take whatever the hard limit allows.
void raiseDescriptorLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

QMap<QString, QString> environmentMap()
{
    QMap<QString, QString> map;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &key : environment.keys()) {
        map.insert(key, environment.value(key));
    }
    return map;
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace kavel::devserver;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kavel-devserver"));

    const auto config = DevServerConfig::fromArguments(QCoreApplication::arguments(), environmentMap());
    if (!config) {
        if (config.error().isEmpty()) {
            std::fputs(qPrintable(DevServerConfig::helpText()), stdout);
            return 0;
        }
        std::fprintf(stderr, "[DevServer] %s\n", qPrintable(config.error()));
        return 64;
    }
    raiseDescriptorLimit();

    std::unique_ptr<TranslationEngine> engine;
    if (config->engine == u"chat") {
        engine = std::make_unique<ChatEngine>(QUrl(config->chatBaseUrl), config->chatApiKey, config->chatModel);
    } else {
        engine = std::make_unique<DictionaryEngine>(config->dictionaryDirectory);
    }
    DevClock clock;
    DevServer server(*config, clock, std::move(engine));
    if (auto started = server.start(); !started) {
        std::fprintf(stderr, "[DevServer] %s\n", qPrintable(started.error()));
        return 1;
    }
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::fprintf(stderr, "[DevServer] Listening on http://%s:%u (engine %s%s)\n",
                 qPrintable(config->address.toString()), server.port(), qPrintable(config->engine),
                 config->testHooks ? ", test hooks on" : "");
    if (server.tlsPort() != 0) {
        std::fprintf(stderr, "[DevServer] Listening on https://%s:%u\n", qPrintable(config->address.toString()),
                     server.tlsPort());
    }
    // Scripts that start the server read the port from this line.
    std::fprintf(stdout, "port=%u\n", server.port());
    std::fflush(stdout);
    return app.exec();
}
