/*
 * Gathers the four sign-in settings and the bundle identifier into an ExternalAuthConfiguration
 * and checks them for deployment. For each key, a value from the process environment wins over one
 * from the first .env file that yields any setting, which in turn wins over a string in the
 * bundle's info dictionary. Every source passes through normalizedConfigurationValue, so blanks
 * and template placeholders count as absent. The URL string is then parsed separately, and
 * deploymentValidationIssues reports every missing or malformed value at once rather than stopping
 * at the first.
 */
#include "core/account/ExternalAuthConfiguration.h"

#include "core/ports/HostInfo.h"

#include <QFile>
#include <QRegularExpression>

#include <array>

namespace kavel {

namespace {

const QString kSupabaseURL = QStringLiteral("SUPABASE_URL");
const QString kSupabaseAnonKey = QStringLiteral("SUPABASE_ANON_KEY");
const QString kGoogleClientID = QStringLiteral("GOOGLE_CLIENT_ID");
const QString kGoogleReversedClientID = QStringLiteral("GOOGLE_REVERSED_CLIENT_ID");

// Only these keys are kept by parseEnvFile; every other line of a .env file is ignored.
const std::array<QString, 4> &configurationKeys()
{
    static const std::array<QString, 4> keys { kSupabaseURL, kSupabaseAnonKey, kGoogleClientID,
                                               kGoogleReversedClientID };
    return keys;
}

// An absent key and one present with an empty value stay distinct here; normalization later treats
// both as absent.
std::optional<QString> lookup(const QMap<QString, QString> &map, const QString &key)
{
    const auto it = map.constFind(key);
    return it == map.cend() ? std::nullopt : std::optional<QString>(*it);
}

std::optional<QString> firstUsable(const QString &key, const QVariantMap &infoDictionary,
                                   const QMap<QString, QString> &environment,
                                   const QMap<QString, QString> &envFileValues)
{
    // A blank or placeholder in a higher source does not hide a usable value in a lower one, since
    // normalization turns it into nothing and the search moves on.
    if (auto value = ExternalAuthConfiguration::normalizedConfigurationValue(lookup(environment, key))) {
        return value;
    }
    if (auto value = ExternalAuthConfiguration::normalizedConfigurationValue(lookup(envFileValues, key))) {
        return value;
    }
    const QVariant info = infoDictionary.value(key);
    // Only string entries count; a number or any other type in the info dictionary is treated as
    // absent.
    if (info.typeId() == QMetaType::QString) {
        return ExternalAuthConfiguration::normalizedConfigurationValue(info.toString());
    }
    return std::nullopt;
}

// Line breaks as the Unicode line-break characters, so CR, LF, NEL and the separators all split.
const QRegularExpression &lineBreaks()
{
    static const QRegularExpression pattern(QStringLiteral("[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    return pattern;
}

// Strips every run of single or double quotes at both ends, not just one matching pair: 'abc' and
// abc' both give abc, inner quotes stay, and a value made only of quotes becomes empty.
QString stripQuotes(QString value)
{
    const auto isQuote = [](QChar c) { return c == u'"' || c == u'\''; };
    qsizetype start = 0;
    while (start < value.size() && isQuote(value.at(start))) {
        ++start;
    }
    qsizetype end = value.size();
    while (end > start && isQuote(value.at(end - 1))) {
        --end;
    }
    return value.mid(start, end - start);
}

std::optional<QUrl> parseURL(const std::optional<QString> &text)
{
    if (!text) {
        return std::nullopt;
    }
    // StrictMode refuses malformed text rather than repairing it, and a relative reference, such
    // as a host name with no scheme, is refused as well.
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        return std::nullopt;
    }
    return url;
}

} // namespace

QString ExternalAuthConfigurationValidationError::errorDescription() const
{
    QStringList lines;
    for (const auto &issue : issues) {
        lines.append(issue.key + QStringLiteral(": ") + issue.message);
    }
    return lines.join(u'\n');
}

ExternalAuthConfiguration ExternalAuthConfiguration::current(const HostInfo &host)
{
    const BundleInfo bundle = host.bundleInfo();
    const auto envFileValues = loadEnvFileValues(host.resourceDirectory(), host.currentDirectory());
    // An empty bundle identifier is passed on as absent.
    const std::optional<QString> identifier
        = bundle.identifier.isEmpty() ? std::nullopt : std::optional<QString>(bundle.identifier);
    return from(bundle.infoDictionary, host.environment(), envFileValues, identifier);
}

ExternalAuthConfiguration ExternalAuthConfiguration::from(const QVariantMap &infoDictionary,
                                                          const QMap<QString, QString> &environment,
                                                          const QMap<QString, QString> &envFileValues,
                                                          const std::optional<QString> &bundleIdentifier)
{
    ExternalAuthConfiguration configuration;
    configuration.supabaseURLString = firstUsable(kSupabaseURL, infoDictionary, environment, envFileValues);
    configuration.supabaseAnonKey = firstUsable(kSupabaseAnonKey, infoDictionary, environment, envFileValues);
    configuration.googleClientID = firstUsable(kGoogleClientID, infoDictionary, environment, envFileValues);
    configuration.googleReversedClientID
        = firstUsable(kGoogleReversedClientID, infoDictionary, environment, envFileValues);
    // The string is kept even when it does not parse, so validation can tell a missing URL from a
    // malformed one.
    configuration.supabaseURL = parseURL(configuration.supabaseURLString);
    if (bundleIdentifier) {
        // A whitespace-only identifier is dropped, which leaves callbackURLScheme absent.
        const QString trimmed = bundleIdentifier->trimmed();
        if (!trimmed.isEmpty()) {
            configuration.bundleIdentifier = trimmed;
        }
    }
    return configuration;
}

std::optional<QString> ExternalAuthConfiguration::normalizedConfigurationValue(const std::optional<QString> &value)
{
    if (!value) {
        return std::nullopt;
    }
    const QString trimmed = value->trimmed();
    // The prefix check is case-insensitive through toUpper, so replace_with_key counts as a
    // placeholder too; the host check ignores case directly.
    if (trimmed.isEmpty() || trimmed.toUpper().startsWith(u"REPLACE_WITH_")
        || trimmed.contains(placeholderSupabaseHost, Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    return trimmed;
}

QMap<QString, QString> ExternalAuthConfiguration::loadEnvFileValues(const QString &resourceDirectory,
                                                                    const QString &currentDirectory)
{
    QStringList candidates;
    if (!resourceDirectory.isEmpty()) {
        // Data-directory candidates are tried only when that directory is known; the working
        // directory is always tried, and last.
        for (const auto *name : { ".env.local", "env.local", ".env", "env" }) {
            candidates.append(resourceDirectory + u'/' + QLatin1String(name));
        }
    }
    candidates.append(currentDirectory + QStringLiteral("/.env.local"));
    candidates.append(currentDirectory + QStringLiteral("/.env"));

    for (const QString &path : std::as_const(candidates)) {
        QFile file(path);
        // Missing or unreadable files are skipped.
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QMap<QString, QString> values = parseEnvFile(QString::fromUtf8(file.readAll()));
        // A file with no recognised keys does not stop the search; the first file with any wins
        // outright, and its values are never merged with those of later files.
        if (!values.isEmpty()) {
            return values;
        }
    }
    return {};
}

QMap<QString, QString> ExternalAuthConfiguration::parseEnvFile(const QString &text)
{
    QMap<QString, QString> values;
    // Example: the line SUPABASE_ANON_KEY="abc" splits at = into key SUPABASE_ANON_KEY and value
    // "abc", which stripQuotes turns into abc.
    for (const QString &rawLine : text.split(lineBreaks())) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        // Splitting at the first = lets a value itself contain =.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed();
        if (std::find(configurationKeys().begin(), configurationKeys().end(), key) == configurationKeys().end()) {
            continue;
        }
        // A key repeated later in the same file overwrites the earlier value.
        values.insert(key, stripQuotes(line.mid(equals + 1)));
    }
    return values;
}

std::optional<QString> ExternalAuthConfiguration::callbackURLScheme() const
{
    // The scheme is the trimmed bundle identifier; from() already trims it, so trimming again
    // matters only for a configuration built field by field.
    if (!bundleIdentifier) {
        return std::nullopt;
    }
    const QString trimmed = bundleIdentifier->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QList<ExternalAuthConfigurationValidationIssue> ExternalAuthConfiguration::deploymentValidationIssues() const
{
    using Issue = ExternalAuthConfigurationValidationIssue;
    QList<Issue> issues;
    const QString supabaseRequired = QStringLiteral("is required for Supabase-backed auth");

    // A missing URL gets the required message; one that was given but did not parse, or whose
    // scheme is anything but https (compared case-insensitively), gets a single malformed-URL
    // issue instead.
    if (!supabaseURLString) {
        issues.append(Issue { kSupabaseURL, supabaseRequired });
    } else if (!supabaseURL || supabaseURL->scheme().toLower() != u"https") {
        issues.append(Issue { kSupabaseURL, QStringLiteral("must be a valid https URL") });
    }
    if (!supabaseAnonKey) {
        issues.append(Issue { kSupabaseAnonKey, supabaseRequired });
    }
    if (!googleClientID) {
        issues.append(Issue { kGoogleClientID, QStringLiteral("is required for Google Sign-In") });
    }
    if (!googleReversedClientID) {
        issues.append(Issue { kGoogleReversedClientID, QStringLiteral("is required for Google callback handling") });
    } else if (!googleReversedClientID->startsWith(googleReversedClientIDPrefix)) {
        issues.append(Issue { kGoogleReversedClientID, QStringLiteral("must use the reversed Google URL scheme") });
    }
    // The issue is filed under the bundle key because this value comes from the bundle identifier
    // rather than from the four settings.
    if (!callbackURLScheme()) {
        issues.append(Issue { QStringLiteral("CFBundleIdentifier"),
                              QStringLiteral("must be set so Apple and Google callbacks can be routed correctly") });
    }
    return issues;
}

std::expected<void, ExternalAuthConfigurationValidationError> ExternalAuthConfiguration::validateForDeployment() const
{
    auto issues = deploymentValidationIssues();
    // No issues means success; otherwise all of them travel together in the error.
    if (!issues.isEmpty()) {
        return std::unexpected(ExternalAuthConfigurationValidationError { std::move(issues) });
    }
    return {};
}

} // namespace kavel
