#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <expected>
#include <optional>

namespace kavel {

class HostInfo;

struct ExternalAuthConfigurationValidationIssue
{
    enum class Severity { error, warning };

    QString key;
    QString message;
    Severity severity = Severity::error;

    friend bool operator==(const ExternalAuthConfigurationValidationIssue &,
                           const ExternalAuthConfigurationValidationIssue &)
        = default;
};

struct ExternalAuthConfigurationValidationError
{
    QList<ExternalAuthConfigurationValidationIssue> issues;

    // One "KEY: message" line per issue, joined with line feeds.
    QString errorDescription() const;
};

// The four sign-in values of a deployment, gathered from the environment, a .env file and
// the values compiled into the application.
struct ExternalAuthConfiguration
{
    std::optional<QUrl> supabaseURL;
    std::optional<QString> supabaseURLString;
    std::optional<QString> supabaseAnonKey;
    std::optional<QString> googleClientID;
    std::optional<QString> googleReversedClientID;
    std::optional<QString> bundleIdentifier;

    // The hosted service's setup template uses this host; a value containing it is a placeholder.
    static constexpr QLatin1StringView placeholderSupabaseHost { "your-project-ref.supabase.co" };
    // Google's reverse-DNS prefix of reversed client identifiers.
    static constexpr QLatin1StringView googleReversedClientIDPrefix { "com.googleusercontent.apps." };

    // From the installed host: its environment, its .env files and its bundle information.
    static ExternalAuthConfiguration current(const HostInfo &host);
    static ExternalAuthConfiguration from(const QVariantMap &infoDictionary, const QMap<QString, QString> &environment,
                                          const QMap<QString, QString> &envFileValues,
                                          const std::optional<QString> &bundleIdentifier);

    // Trimmed value; absent when empty or a template placeholder.
    static std::optional<QString> normalizedConfigurationValue(const std::optional<QString> &value);
    // The values of the first candidate file that yields any, in order: the application's data
    // directory (.env.local, env.local, .env, env), then the working directory (.env.local, .env).
    static QMap<QString, QString> loadEnvFileValues(const QString &resourceDirectory, const QString &currentDirectory);
    static QMap<QString, QString> parseEnvFile(const QString &text);

    std::optional<QString> callbackURLScheme() const;
    QList<ExternalAuthConfigurationValidationIssue> deploymentValidationIssues() const;
    std::expected<void, ExternalAuthConfigurationValidationError> validateForDeployment() const;

    friend bool operator==(const ExternalAuthConfiguration &, const ExternalAuthConfiguration &) = default;
};

} // namespace kavel
