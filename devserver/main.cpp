/*
 * Starts the development server: reads settings from the arguments and environment, raises the
 * descriptor limit, optionally creates a TLS certificate, picks the chat or dictionary engine and
 * starts listening. SIGTERM and SIGINT reach the Qt event loop through a self-pipe, and the first
 * one drains the server before the loop quits. Ports go to stdout as key=value lines, everything
 * else to stderr.
 */
#include "devserver/ChatEngine.h"
#include "devserver/DevCertificate.h"
#include "devserver/DevClock.h"
#include "devserver/DevServer.h"
#include "devserver/DevServerConfig.h"
#include "devserver/DictionaryEngine.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QUrl>

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

// Read end watched by the event loop, write end used by the signal handler.
int signalPipe[2] = { -1, -1 };
// Longest wait, in milliseconds, for requests in flight to finish on shutdown.
constexpr int drainTimeoutMs = 10'000;

// Only async-signal-safe work here; the event loop reads the pipe and quits.
void onTerminationSignal(int)
{
    const char byte = 1;
    const ssize_t written = ::write(signalPipe[1], &byte, 1);
    static_cast<void>(written);
}

// Many idle clients each hold a descriptor; take whatever the hard limit allows.
void raiseDescriptorLimit()
{
    rlimit limit {};
    // Only the soft limit is raised; if either call fails the limit stays as it was.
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
        // An error with empty text stands for a request for help, printed with exit status 0; a
        // real error exits with 64, the usage-error status.
        if (config.error().isEmpty()) {
            std::fputs(qPrintable(DevServerConfig::helpText()), stdout);
            return 0;
        }
        std::fprintf(stderr, "[DevServer] %s\n", qPrintable(config.error()));
        return 64;
    }
    raiseDescriptorLimit();
    if (config->tlsGenerate) {
        if (auto made = DevCertificate::ensure(config->tlsCertificatePath, config->tlsKeyPath); !made) {
            std::fprintf(stderr, "[DevServer] %s\n", qPrintable(made.error()));
            return 1;
        }
    }

    std::unique_ptr<TranslationEngine> engine;
    // Any engine name other than "chat" gets the dictionary engine.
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
    // The pipe exists before the handlers are installed, so the handler always writes to a valid
    // descriptor; O_CLOEXEC keeps it out of child processes.
    if (::pipe2(signalPipe, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "[DevServer] Cannot create the signal pipe\n");
        return 1;
    }
    QSocketNotifier termination(signalPipe[0], QSocketNotifier::Read);
    // Requests already taken are answered (and charged) before the process ends.
    QObject::connect(&termination, &QSocketNotifier::activated, &app, [&server, &termination] {
        // Disabling the notifier makes a second signal a no-op while the drain runs.
        termination.setEnabled(false);
        server.drain(drainTimeoutMs, [] { QCoreApplication::quit(); });
    });
    std::signal(SIGTERM, onTerminationSignal);
    std::signal(SIGINT, onTerminationSignal);
    std::fprintf(stderr, "[DevServer] Listening on http://%s:%u (engine %s%s)\n",
                 qPrintable(config->address.toString()), server.port(), qPrintable(config->engine),
                 config->testHooks ? ", test hooks on" : "");
    if (server.tlsPort() != 0) {
        std::fprintf(stderr, "[DevServer] Listening on https://%s:%u with the certificate %s\n",
                     qPrintable(config->address.toString()), server.tlsPort(), qPrintable(config->tlsCertificatePath));
    }
    // Scripts that start the server read the port from this line.
    std::fprintf(stdout, "port=%u\n", server.port());
    if (server.tlsPort() != 0) {
        std::fprintf(stdout, "tls_port=%u\n", server.tlsPort());
    }
    // Flushed at once because stdout to a pipe is buffered, and the port lines could otherwise
    // arrive late.
    std::fflush(stdout);
    return app.exec();
}
