#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <expected>

namespace kavel::devserver {

// Everything the server can be told, from flags, the environment or a configuration file.
struct DevServerConfig
{
    QHostAddress address { QHostAddress::LocalHost };
    quint16 port = 8080;
    // Second listener with TLS for clients that insist on https; off while no certificate is given.
    quint16 tlsPort = 8443;
    QString tlsCertificatePath;
    QString tlsKeyPath;
    // Make a self-signed certificate beside the database when none is given.
    bool tlsGenerate = false;
    QString databasePath;
    QString dictionaryDirectory = QStringLiteral("/usr/share/dictd");

    qint64 allowanceUsdMicros = 5'000'000;
    qint64 priceTranslateWordUsdMicros = 200;
    qint64 priceTranslateSentenceUsdMicros = 1'000;
    qint64 priceVerifyTextUsdMicros = 3'000;

    // "dictionary" (offline) or "chat" (an OpenAI-compatible chat-completions endpoint).
    QString engine = QStringLiteral("dictionary");
    QString chatBaseUrl;
    QString chatApiKey;
    QString chatModel;

    QString hostedAnonKey = QStringLiteral("development-anon-key");
    // The application's sign-in callback scheme, the only non-http redirect_uri scheme accepted.
    QString callbackScheme = QStringLiteral(KAVEL_DEVSERVER_CALLBACK_SCHEME);
    qint64 apiTokenLifetimeSeconds = 30LL * 24 * 3600;
    qint64 hostedAccessTokenLifetimeSeconds = 3600;
    qint64 hostedRefreshTokenLifetimeSeconds = 30LL * 24 * 3600;

    qint64 maxBodyBytes = 1024 * 1024;
    // A connection that sends nothing for this long gets 408 and is closed.
    int idleTimeoutMs = 30'000;
    // Connections beyond this get 503 and are closed.
    int maxConnections = 4096;
    bool testHooks = false;
    // No line per request on standard error.
    bool quiet = false;

    static constexpr int windowDays = 30;

    // Flags win over KAVEL_DEVSERVER_* variables, which win over the --config file, which wins over
    // the defaults. A --config file that does not exist yet is written with the resulting values.
    static std::expected<DevServerConfig, QString> fromArguments(const QStringList &arguments,
                                                                 const QMap<QString, QString> &environment);
    static QString helpText();
};

} // namespace kavel::devserver
