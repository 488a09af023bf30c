/*
 * Builds a DevServerConfig from defaults, then an optional INI file, then KAVEL_DEVSERVER_*
 * environment variables, then command-line flags, so each later source overwrites what an earlier
 * one set. One static table of Option entries drives every stage. Each entry gives a flag name,
 * help text, a parser that writes one field, and a reader that renders that field back as text.
 * helpText prints the table for --help. fromArguments registers the same entries with
 * QCommandLineParser, applies them source by source, checks the rules that span several fields,
 * and writes a missing config file from the resulting values.
 */
#include "devserver/DevServerConfig.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <functional>
#include <limits>
#include <vector>

namespace kavel::devserver {

namespace {

// One row of the options table. apply parses text into one DevServerConfig field and returns false
// to reject it. Every apply in the table changes its field only when it accepts the value. current
// renders the field as text for the config file that fromArguments writes.
struct Option
{
    QString name;
    QString valueName;
    QString description;
    std::function<bool(DevServerConfig &, const QString &)> apply;
    std::function<QString(const DevServerConfig &)> current;
};

// Makes an apply for an integer member. The text is trimmed, parsed as qint64 and accepted only
// within [minimum, largest value of Integer]. For idleTimeoutMs (int, minimum 1), "0" is rejected,
// " 250 " stores 250, and "3000000000" is rejected because it exceeds 2147483647. Non-numeric text
// fails in toLongLong.
template<typename Integer>
std::function<bool(DevServerConfig &, const QString &)> integer(Integer DevServerConfig::*member, qint64 minimum)
{
    return [member, minimum](DevServerConfig &config, const QString &text) {
        bool ok = false;
        const qint64 value = text.trimmed().toLongLong(&ok);
        if (!ok || value < minimum || value > std::numeric_limits<Integer>::max()) {
            return false;
        }
        config.*member = static_cast<Integer>(value);
        return true;
    };
}

// Renders an integer member in decimal for the written config file.
template<typename Integer> std::function<QString(const DevServerConfig &)> integerText(Integer DevServerConfig::*member)
{
    return [member](const DevServerConfig &config) { return QString::number(config.*member); };
}

// Accepts any text as given, empty included, without trimming; this apply never rejects.
std::function<bool(DevServerConfig &, const QString &)> text(QString DevServerConfig::*member)
{
    return [member](DevServerConfig &config, const QString &value) {
        config.*member = value;
        return true;
    };
}

std::function<QString(const DevServerConfig &)> textValue(QString DevServerConfig::*member)
{
    return [member](const DevServerConfig &config) { return config.*member; };
}

// Accepts 0 through 65535 after trimming. 0 is passed through unchanged. "70000" fails the range
// check, and "-1" fails toUInt itself.
bool applyPort(quint16 &port, const QString &value)
{
    bool ok = false;
    const uint number = value.trimmed().toUInt(&ok);
    if (!ok || number > 65535) {
        return false;
    }
    port = static_cast<quint16>(number);
    return true;
}

// The table is a function-local static, built on first use and shared by helpText and
// fromArguments. Its order sets the order of the help lines, the order in which each source is
// applied, and the key order of a written config file.
const std::vector<Option> &options()
{
    static const std::vector<Option> table {
        { QStringLiteral("listen"), QStringLiteral("address"),
          QStringLiteral("Address to listen on (default 127.0.0.1; never exposed unless asked)."),
          [](DevServerConfig &c, const QString &v) {
              // setAddress takes only an IPv4 or IPv6 literal; a host name does not parse and is
              // rejected.
              QHostAddress address;
              if (!address.setAddress(v.trimmed())) {
                  return false;
              }
              c.address = address;
              return true;
          },
          [](const DevServerConfig &c) { return c.address.toString(); } },
        { QStringLiteral("port"), QStringLiteral("port"),
          QStringLiteral("Plain HTTP port; 0 picks a free one (default 8080)."),
          [](DevServerConfig &c, const QString &v) { return applyPort(c.port, v); },
          [](const DevServerConfig &c) { return QString::number(c.port); } },
        { QStringLiteral("tls-port"), QStringLiteral("port"),
          QStringLiteral("HTTPS port, used only with --tls-certificate and --tls-key (default 8443)."),
          [](DevServerConfig &c, const QString &v) { return applyPort(c.tlsPort, v); },
          [](const DevServerConfig &c) { return QString::number(c.tlsPort); } },
        { QStringLiteral("tls-certificate"), QStringLiteral("file"),
          QStringLiteral("PEM certificate for the HTTPS listener."), text(&DevServerConfig::tlsCertificatePath),
          textValue(&DevServerConfig::tlsCertificatePath) },
        { QStringLiteral("tls-key"), QStringLiteral("file"), QStringLiteral("PEM private key for the HTTPS listener."),
          text(&DevServerConfig::tlsKeyPath), textValue(&DevServerConfig::tlsKeyPath) },
        { QStringLiteral("database"), QStringLiteral("file"),
          QStringLiteral("SQLite database (default $XDG_DATA_HOME/kavel-devserver/devserver.sqlite)."),
          text(&DevServerConfig::databasePath), textValue(&DevServerConfig::databasePath) },
        { QStringLiteral("dictionaries"), QStringLiteral("directory"),
          QStringLiteral("Directory of dictd dictionaries (default /usr/share/dictd)."),
          text(&DevServerConfig::dictionaryDirectory), textValue(&DevServerConfig::dictionaryDirectory) },
        { QStringLiteral("allowance"), QStringLiteral("micros"),
          QStringLiteral("Budget per rolling 30-day window in USD micros (default 5000000)."),
          integer(&DevServerConfig::allowanceUsdMicros, 0), integerText(&DevServerConfig::allowanceUsdMicros) },
        { QStringLiteral("price-translate-word"), QStringLiteral("micros"),
          QStringLiteral("Price of one word translation in USD micros (default 200)."),
          integer(&DevServerConfig::priceTranslateWordUsdMicros, 0),
          integerText(&DevServerConfig::priceTranslateWordUsdMicros) },
        { QStringLiteral("price-translate-sentence"), QStringLiteral("micros"),
          QStringLiteral("Price of one sentence translation in USD micros (default 1000)."),
          integer(&DevServerConfig::priceTranslateSentenceUsdMicros, 0),
          integerText(&DevServerConfig::priceTranslateSentenceUsdMicros) },
        { QStringLiteral("price-verify-text"), QStringLiteral("micros"),
          QStringLiteral("Price of one verification in USD micros (default 3000)."),
          integer(&DevServerConfig::priceVerifyTextUsdMicros, 0),
          integerText(&DevServerConfig::priceVerifyTextUsdMicros) },
        { QStringLiteral("engine"), QStringLiteral("name"),
          QStringLiteral("Translation engine: dictionary (offline FreeDict + Enchant) or chat (default dictionary)."),
          [](DevServerConfig &c, const QString &v) {
              // Lowercased before the check, so "Chat" is stored as "chat", the form fromArguments
              // later compares against.
              const QString name = v.trimmed().toLower();
              if (name != u"dictionary" && name != u"chat") {
                  return false;
              }
              c.engine = name;
              return true;
          },
          textValue(&DevServerConfig::engine) },
        { QStringLiteral("chat-base-url"), QStringLiteral("url"),
          QStringLiteral("Base URL of an OpenAI-compatible API; /chat/completions is appended."),
          text(&DevServerConfig::chatBaseUrl), textValue(&DevServerConfig::chatBaseUrl) },
        { QStringLiteral("chat-api-key"), QStringLiteral("key"),
          QStringLiteral("API key sent as the bearer token to the chat API."), text(&DevServerConfig::chatApiKey),
          textValue(&DevServerConfig::chatApiKey) },
        { QStringLiteral("chat-model"), QStringLiteral("model"), QStringLiteral("Model name for the chat API."),
          text(&DevServerConfig::chatModel), textValue(&DevServerConfig::chatModel) },
        { QStringLiteral("hosted-anon-key"), QStringLiteral("key"),
          QStringLiteral("The \"apikey\" the hosted sign-in stand-in expects (default development-anon-key)."),
          text(&DevServerConfig::hostedAnonKey), textValue(&DevServerConfig::hostedAnonKey) },
        { QStringLiteral("callback-scheme"), QStringLiteral("scheme"),
          QStringLiteral("The application's sign-in callback scheme, accepted as redirect_uri besides http(s) "
                         "on this machine (default the build's bundle identifier)."),
          text(&DevServerConfig::callbackScheme), textValue(&DevServerConfig::callbackScheme) },
        { QStringLiteral("token-lifetime"), QStringLiteral("seconds"),
          QStringLiteral("Lifetime of backend bearer tokens (default 2592000)."),
          integer(&DevServerConfig::apiTokenLifetimeSeconds, 1),
          integerText(&DevServerConfig::apiTokenLifetimeSeconds) },
        { QStringLiteral("hosted-access-lifetime"), QStringLiteral("seconds"),
          QStringLiteral("Lifetime of hosted access tokens (default 3600)."),
          integer(&DevServerConfig::hostedAccessTokenLifetimeSeconds, 1),
          integerText(&DevServerConfig::hostedAccessTokenLifetimeSeconds) },
        { QStringLiteral("hosted-refresh-lifetime"), QStringLiteral("seconds"),
          QStringLiteral("Lifetime of hosted refresh tokens (default 2592000)."),
          integer(&DevServerConfig::hostedRefreshTokenLifetimeSeconds, 1),
          integerText(&DevServerConfig::hostedRefreshTokenLifetimeSeconds) },
        { QStringLiteral("max-body"), QStringLiteral("bytes"),
          QStringLiteral("Largest accepted request body (default 1048576); larger ones get 413."),
          integer(&DevServerConfig::maxBodyBytes, 1), integerText(&DevServerConfig::maxBodyBytes) },
        { QStringLiteral("idle-timeout"), QStringLiteral("ms"),
          QStringLiteral("A request not complete this long after the connection opened or was last answered gets "
                         "408 and the connection is closed (default 30000)."),
          integer(&DevServerConfig::idleTimeoutMs, 1), integerText(&DevServerConfig::idleTimeoutMs) },
        { QStringLiteral("max-connections"), QStringLiteral("count"),
          QStringLiteral("Open connections at most; further ones get 503 and are closed (default 4096)."),
          integer(&DevServerConfig::maxConnections, 1), integerText(&DevServerConfig::maxConnections) },
    };
    return table;
}

// Maps an option name to its environment variable. The copy is needed because replace works in
// place. For example, "price-translate-word" becomes KAVEL_DEVSERVER_PRICE_TRANSLATE_WORD.
QString environmentName(const QString &option)
{
    return QStringLiteral("KAVEL_DEVSERVER_") + QString(option).replace(u'-', u'_').toUpper();
}

// Default database location under Qt's generic writable data directory; fromArguments sets it
// before any source is applied, so any source can replace it.
QString defaultDatabasePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base + QStringLiteral("/kavel-devserver/devserver.sqlite");
}

} // namespace

// Table options are listed with their environment variable. The five flags after the loop are not
// in the table, so they are read only from the command line.
QString DevServerConfig::helpText()
{
    QString help
        = QStringLiteral("Usage: kavel-devserver [options]\n"
                         "Development stand-in for Kavel's backend (/api) and hosted sign-in service (/hosted).\n\n"
                         "Options (each also read from the environment variable shown, and from --config):\n");
    for (const Option &option : options()) {
        // For the port entry this yields "  --port <port>", the description, and
        // "[KAVEL_DEVSERVER_PORT]", each on its own line.
        help += QStringLiteral("  --%1 <%2>\n      %3\n      [%4]\n")
                    .arg(option.name, option.valueName, option.description, environmentName(option.name));
    }
    help += QStringLiteral(
        "  --config <file>\n      key=value file ([devserver] section) with the option names above; written\n"
        "      with the effective values when it does not exist.\n"
        "  --tls-generate\n      Serve HTTPS with a self-signed certificate for 127.0.0.1 made with openssl\n"
        "      beside the database (tls-certificate.pem), unless --tls-certificate is given.\n"
        "  --quiet\n      No \"[DevServer] METHOD path status time\" line per request on standard error.\n"
        "  --enable-test-hooks\n      Serve /test/* (clock, injected delays, statuses, dropped connections).\n"
        "      Never on by default.\n"
        "  -h, --help\n      This text.\n");
    return help;
}

// Returns the config, or an error message. An empty message means help was asked for, so the
// caller can tell a help request from an error. QCommandLineParser::parse treats the first element
// of arguments as the program name.
std::expected<DevServerConfig, QString> DevServerConfig::fromArguments(const QStringList &arguments,
                                                                       const QMap<QString, QString> &environment)
{
    QCommandLineParser parser;
    // Lets "-port 8080" mean the same as "--port 8080".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const Option &option : options()) {
        parser.addOption(QCommandLineOption(option.name, option.description, option.valueName));
    }
    // Registered only with the parser, so these flags have no environment variable or config-file
    // key.
    const QCommandLineOption configOption(QStringLiteral("config"), QString(), QStringLiteral("file"));
    const QCommandLineOption hooksOption(QStringLiteral("enable-test-hooks"));
    const QCommandLineOption generateOption(QStringLiteral("tls-generate"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"));
    const QCommandLineOption helpOption(QStringList { QStringLiteral("h"), QStringLiteral("help") });
    parser.addOption(configOption);
    parser.addOption(hooksOption);
    parser.addOption(generateOption);
    parser.addOption(quietOption);
    parser.addOption(helpOption);
    if (!parser.parse(arguments)) {
        return std::unexpected(parser.errorText());
    }
    if (parser.isSet(helpOption)) {
        // An empty string marks the help request, in contrast to the non-empty texts of real
        // errors.
        return std::unexpected(QString());
    }
    if (!parser.positionalArguments().isEmpty()) {
        return std::unexpected(QStringLiteral("Unexpected argument: ") + parser.positionalArguments().constFirst());
    }

    DevServerConfig config;
    // Set here rather than as a member default because it depends on the user's data directory.
    config.databasePath = defaultDatabasePath();
    const QString configPath = parser.value(configOption);
    // The file is read only if it already exists; a named but absent file is written after
    // validation instead.
    const bool configExists = !configPath.isEmpty() && QFileInfo::exists(configPath);
    // Wraps a rejected value with the option name, where it came from and the raw text. For
    // example, KAVEL_DEVSERVER_PORT=http gives "Invalid value for port (KAVEL_DEVSERVER_PORT):
    // http". The first invalid value ends parsing.
    auto applyFrom
        = [&](const QString &origin, const Option &option, const QString &value) -> std::expected<void, QString> {
        if (!option.apply(config, value)) {
            return std::unexpected(QStringLiteral("Invalid value for %1 (%2): %3").arg(option.name, origin, value));
        }
        return {};
    };
    if (configExists) {
        // Only keys in the [devserver] group that match a table name are read; any other key is
        // ignored.
        QSettings file(configPath, QSettings::IniFormat);
        file.beginGroup(QStringLiteral("devserver"));
        for (const Option &option : options()) {
            if (file.contains(option.name)) {
                if (auto applied = applyFrom(configPath, option, file.value(option.name).toString()); !applied) {
                    return std::unexpected(applied.error());
                }
            }
        }
    }
    // Environment variables come after the file, so they override it.
    for (const Option &option : options()) {
        const QString variable = environmentName(option.name);
        if (environment.contains(variable)) {
            if (auto applied = applyFrom(variable, option, environment.value(variable)); !applied) {
                return std::unexpected(applied.error());
            }
        }
    }
    // Flags come last and override both the file and the environment.
    for (const Option &option : options()) {
        if (parser.isSet(option.name)) {
            if (auto applied = applyFrom(QStringLiteral("--") + option.name, option, parser.value(option.name));
                !applied) {
                return std::unexpected(applied.error());
            }
        }
    }
    // These switches come only from flags; a missing flag resets them to false.
    config.testHooks = parser.isSet(hooksOption);
    config.tlsGenerate = parser.isSet(generateOption);
    config.quiet = parser.isSet(quietOption);
    // Paths are derived only when neither path was given, and from databasePath after all
    // overrides. A database at /tmp/x/dev.sqlite gives /tmp/x/tls-certificate.pem and
    // /tmp/x/tls-key.pem. If only one path was given, the next check rejects the config.
    if (config.tlsGenerate && config.tlsCertificatePath.isEmpty() && config.tlsKeyPath.isEmpty()) {
        const QString directory = QFileInfo(config.databasePath).absolutePath();
        config.tlsCertificatePath = directory + QStringLiteral("/tls-certificate.pem");
        config.tlsKeyPath = directory + QStringLiteral("/tls-key.pem");
    }
    // True when exactly one of the two paths is set.
    if (config.tlsCertificatePath.isEmpty() != config.tlsKeyPath.isEmpty()) {
        return std::unexpected(QStringLiteral("--tls-certificate and --tls-key go together"));
    }
    // The chat engine needs a base URL and a model; the API key may stay empty.
    if (config.engine == u"chat" && (config.chatBaseUrl.isEmpty() || config.chatModel.isEmpty())) {
        return std::unexpected(QStringLiteral("The chat engine needs --chat-base-url and --chat-model"));
    }

    // The file is written only after every check has passed, so a rejected configuration leaves no
    // file behind. The values written are the effective ones, including those taken from the
    // environment and from flags.
    if (!configPath.isEmpty() && !configExists) {
        QDir().mkpath(QFileInfo(configPath).absolutePath());
        QSettings file(configPath, QSettings::IniFormat);
        file.beginGroup(QStringLiteral("devserver"));
        for (const Option &option : options()) {
            // The key stays out of a file written for convenience; it belongs in the environment.
            if (option.name != u"chat-api-key") {
                file.setValue(option.name, option.current(config));
            }
        }
        file.endGroup();
        // sync forces the write now, so status() reports a write error before the config is
        // returned.
        file.sync();
        if (file.status() != QSettings::NoError) {
            return std::unexpected(QStringLiteral("Cannot write ") + configPath);
        }
    }
    return config;
}

} // namespace kavel::devserver
