/*
 * Tests ExternalAuthConfiguration. It covers parsing .env text, normalising raw values, merging
 * the info dictionary, environment and env-file sources, deployment validation, choosing which env
 * file to read, and reading everything from a host. When sources are merged, an environment value
 * wins over the file and the info dictionary. A value that normalisation drops, or one that is not
 * a string, counts as absent, and the next source is used. Validation is checked three ways: the
 * issue list, the error text from validateForDeployment, and the refusal message built by
 * KavelApp.
 */
#include "FakeHostInfo.h"

#include "core/account/ExternalAuthConfiguration.h"
#include "core/app/KavelApp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavel;
using Env = QMap<QString, QString>;

namespace {

const QString kUrl = QStringLiteral("SUPABASE_URL");
const QString kAnon = QStringLiteral("SUPABASE_ANON_KEY");
const QString kClient = QStringLiteral("GOOGLE_CLIENT_ID");
const QString kReversed = QStringLiteral("GOOGLE_REVERSED_CLIENT_ID");

// Returns a configuration that passes validation. The reversed client id is the client id's
// dot-separated parts in reverse order: "123-x.apps.googleusercontent.com" becomes
// "com.googleusercontent.apps.123-x".
Env complete()
{
    return { { kUrl, QStringLiteral("https://abc.supabase.co") },
             { kAnon, QStringLiteral("anon") },
             { kClient, QStringLiteral("123-x.apps.googleusercontent.com") },
             { kReversed, QStringLiteral("com.googleusercontent.apps.123-x") } };
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed QVERIFY returns only from this helper, not from the test that called it.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestExternalAuthConfiguration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseEnvFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Env>("expected");

        // Comment lines and blank lines are skipped. Leading blanks before a key are trimmed and
        // CRLF line endings are accepted. Surrounding double or single quotes are removed from
        // values.
        QTest::newRow("quotes and comments")
            << QStringLiteral("# comment\n\n  SUPABASE_URL=\"https://a.example\"\r\nGOOGLE_CLIENT_ID='cid'\n")
            << Env { { kUrl, QStringLiteral("https://a.example") }, { kClient, QStringLiteral("cid") } };
        // The value is not trimmed before quotes are handled, so the leading blank survives and
        // the expected value keeps the opening quote.
        QTest::newRow("blank before the quote keeps it")
            << QStringLiteral("SUPABASE_ANON_KEY= \"key\"") << Env { { kAnon, QStringLiteral(" \"key") } };
        QTest::newRow("only the first equals splits")
            << QStringLiteral("SUPABASE_ANON_KEY=abc==def=") << Env { { kAnon, QStringLiteral("abc==def=") } };
        // Blanks around the key are trimmed. When a key repeats, the later line replaces the
        // earlier value.
        QTest::newRow("key trimmed, later line wins")
            << QStringLiteral("  GOOGLE_CLIENT_ID  = one\nGOOGLE_CLIENT_ID=two")
            << Env { { kClient, QStringLiteral("two") } };
        // Keys are case-sensitive. A line without '=' and any key outside the four known ones are
        // dropped. A '#' at the start makes the whole line a comment.
        QTest::newRow("ignored lines") << QStringLiteral(
            "supabase_url=https://x\nSUPABASE_URL\nOTHER=1\n#SUPABASE_URL=https://y")
                                       << Env {};
        // U+2028 ends a line just as '\n' does.
        QTest::newRow("unicode line separator")
            << QStringLiteral("GOOGLE_CLIENT_ID=a\u2028SUPABASE_ANON_KEY=b")
            << Env { { kClient, QStringLiteral("a") }, { kAnon, QStringLiteral("b") } };
    }
    void parseEnvFile()
    {
        QFETCH(QString, text);
        QTEST(ExternalAuthConfiguration::parseEnvFile(text), "expected");
    }

    void normalisation_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // empty: absent
        QTest::newRow("trimmed") << QStringLiteral("  value \n") << QStringLiteral("value");
        QTest::newRow("blank") << QStringLiteral(" \t ") << QString();
        // After trimming, a value that starts with REPLACE_WITH_, in any letter case, is treated
        // as an unfilled template.
        QTest::newRow("template marker, any case") << QStringLiteral("  replace_With_url") << QString();
        QTest::newRow("template host") << QStringLiteral("https://YOUR-PROJECT-REF.supabase.co") << QString();
        // The marker counts only at the start. Here it is preceded by 'x', so the value is kept as
        // given.
        QTest::newRow("marker not at start") << QStringLiteral("xREPLACE_WITH_") << QStringLiteral("xREPLACE_WITH_");
    }
    void normalisation()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(ExternalAuthConfiguration::normalizedConfigurationValue(value).value_or(QString()), expected);
        // A missing value stays missing.
        QCOMPARE(ExternalAuthConfiguration::normalizedConfigurationValue(std::nullopt), std::nullopt);
    }

    void sourcesInOrder()
    {
        const Env environment { { kUrl, QStringLiteral("  REPLACE_WITH_SUPABASE_URL") },
                                { kAnon, QStringLiteral("env-anon") } };
        const Env file { { kUrl, QStringLiteral("https://file.example") }, { kAnon, QStringLiteral("file-anon") } };
        const QVariantMap info { { kClient, 42 },
                                 { kReversed, QStringLiteral("com.googleusercontent.apps.info") },
                                 { kAnon, QStringLiteral("info-anon") } };
        const auto configuration
            = ExternalAuthConfiguration::from(info, environment, file, QStringLiteral("  app.kavel.Kavel\n"));
        // The environment URL is a template marker, so it is dropped and the file's URL is used
        // instead.
        QCOMPARE(configuration.supabaseURLString, QStringLiteral("https://file.example"));
        QCOMPARE(configuration.supabaseURL, QUrl(QStringLiteral("https://file.example")));
        QCOMPARE(configuration.supabaseAnonKey, QStringLiteral("env-anon"));
        QCOMPARE(configuration.googleClientID, std::nullopt); // a number is not a value
        QCOMPARE(configuration.googleReversedClientID, QStringLiteral("com.googleusercontent.apps.info"));
        QCOMPARE(configuration.bundleIdentifier, QStringLiteral("app.kavel.Kavel"));
        // Here the callback scheme is the same string as the bundle identifier.
        QCOMPARE(configuration.callbackURLScheme(), QStringLiteral("app.kavel.Kavel"));
    }

    void validation_data()
    {
        QTest::addColumn<Env>("environment");
        QTest::addColumn<bool>("hasIdentifier");
        QTest::addColumn<QStringList>("issues");

        QTest::newRow("complete") << complete() << true << QStringList {};
        // With nothing set, one issue appears per missing value, in a fixed order, with the bundle
        // identifier last.
        QTest::newRow("nothing at all")
            << Env {} << false
            << QStringList { QStringLiteral("SUPABASE_URL: is required for Supabase-backed auth"),
                             QStringLiteral("SUPABASE_ANON_KEY: is required for Supabase-backed auth"),
                             QStringLiteral("GOOGLE_CLIENT_ID: is required for Google Sign-In"),
                             QStringLiteral("GOOGLE_REVERSED_CLIENT_ID: is required for Google callback handling"),
                             QStringLiteral("CFBundleIdentifier: must be set so Apple and Google callbacks can be "
                                            "routed correctly") };
        Env http = complete();
        http[kUrl] = QStringLiteral("http://abc.supabase.co");
        QTest::newRow("plain http") << http << true
                                    << QStringList { QStringLiteral("SUPABASE_URL: must be a valid https URL") };
        Env upper = complete();
        upper[kUrl] = QStringLiteral("HTTPS://abc.supabase.co");
        // The https check ignores letter case in the scheme.
        QTest::newRow("upper-case scheme") << upper << true << QStringList {};
        Env notUrl = complete();
        notUrl[kUrl] = QStringLiteral("abc.supabase.co");
        QTest::newRow("no scheme") << notUrl << true
                                   << QStringList { QStringLiteral("SUPABASE_URL: must be a valid https URL") };
        Env forward = complete();
        // The forward client id is copied into the reversed slot, so only the reversed-scheme rule
        // fails.
        forward[kReversed] = forward[kClient];
        QTest::newRow("forward client id")
            << forward << true
            << QStringList { QStringLiteral("GOOGLE_REVERSED_CLIENT_ID: must use the reversed Google URL scheme") };
    }
    void validation()
    {
        QFETCH(Env, environment);
        QFETCH(bool, hasIdentifier);
        QFETCH(QStringList, issues);
        // Only the environment source is filled in here. hasIdentifier decides whether a bundle
        // identifier is passed at all.
        const auto configuration = ExternalAuthConfiguration::from(
            {}, environment, {},
            hasIdentifier ? std::optional<QString>(QStringLiteral("app.kavel.Kavel")) : std::nullopt);
        QStringList lines;
        for (const auto &issue : configuration.deploymentValidationIssues()) {
            QCOMPARE(issue.severity, ExternalAuthConfigurationValidationIssue::Severity::error);
            lines.append(issue.key + QStringLiteral(": ") + issue.message);
        }
        QCOMPARE(lines, issues);

        // validateForDeployment succeeds exactly when there are no issues. Its error description
        // joins the messages with newlines, and KavelApp adds a heading line in front of the same
        // text.
        const auto result = configuration.validateForDeployment();
        QCOMPARE(result.has_value(), issues.isEmpty());
        const auto refusal = KavelApp::validateExternalAuthConfiguration(configuration);
        if (issues.isEmpty()) {
            QCOMPARE(refusal, std::nullopt);
        } else {
            QCOMPARE(result.error().errorDescription(), issues.join(u'\n'));
            QCOMPARE(refusal, QStringLiteral("External auth configuration is incomplete:\n") + issues.join(u'\n'));
        }
    }

    void envFileCandidates()
    {
        QTemporaryDir resources;
        QTemporaryDir working;
        // A .env.local with nothing usable is skipped; the next candidate that yields values wins.
        writeFile(resources.filePath(QStringLiteral(".env.local")), "# only a comment\n\n");
        // env.local comes after .env.local and before .env in the resources directory, so it wins
        // over both .env files.
        writeFile(resources.filePath(QStringLiteral("env.local")), "SUPABASE_ANON_KEY=from-env-local\n");
        writeFile(resources.filePath(QStringLiteral(".env")), "SUPABASE_ANON_KEY=never-read\n");
        writeFile(working.filePath(QStringLiteral(".env")), "SUPABASE_ANON_KEY=from-working-dir\n");

        QCOMPARE(ExternalAuthConfiguration::loadEnvFileValues(resources.path(), working.path()),
                 (Env { { kAnon, QStringLiteral("from-env-local") } }));
        // With no resources directory, the working directory's .env is used.
        QCOMPARE(ExternalAuthConfiguration::loadEnvFileValues(QString(), working.path()),
                 (Env { { kAnon, QStringLiteral("from-working-dir") } }));
        // A directory in a candidate's place cannot be read and is passed over.
        QVERIFY(QDir(working.path()).mkpath(QStringLiteral(".env.local")));
        QCOMPARE(ExternalAuthConfiguration::loadEnvFileValues(QString(), working.path()),
                 (Env { { kAnon, QStringLiteral("from-working-dir") } }));
        // If no candidate file can be read, the result is an empty map.
        QCOMPARE(ExternalAuthConfiguration::loadEnvFileValues(QString(), QStringLiteral("/nonexistent")), Env {});
    }

    void currentReadsTheHost()
    {
        QTemporaryDir working;
        writeFile(working.filePath(QStringLiteral(".env")), "GOOGLE_CLIENT_ID=from-file\nSUPABASE_ANON_KEY=file\n");
        kavel::testing::FakeHostInfo host;
        host.workingDirectory = working.path();
        host.env = { { kAnon, QStringLiteral("env") } };
        host.bundle.infoDictionary = { { kUrl, QStringLiteral("https://compiled.example") } };
        // current() takes the environment, the working directory's env file, the bundle's info
        // dictionary and its identifier from the host. Here the anon key comes from the
        // environment, the client id from the file, and the URL from the info dictionary.
        const auto configuration = ExternalAuthConfiguration::current(host);
        QCOMPARE(configuration.supabaseAnonKey, QStringLiteral("env"));
        QCOMPARE(configuration.googleClientID, QStringLiteral("from-file"));
        QCOMPARE(configuration.supabaseURLString, QStringLiteral("https://compiled.example"));
        QCOMPARE(configuration.bundleIdentifier, host.bundle.identifier);
    }
};

QTEST_GUILESS_MAIN(TestExternalAuthConfiguration)
#include "tst_externalauthconfiguration.moc"
