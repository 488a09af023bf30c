// Starts the real kavel executable the way a user's session would.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

QProcessEnvironment cleanEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *key : { "SUPABASE_URL", "SUPABASE_ANON_KEY", "GOOGLE_CLIENT_ID", "GOOGLE_REVERSED_CLIENT_ID",
                             "DISPLAY", "WAYLAND_DISPLAY" }) {
        env.remove(QString::fromLatin1(key));
    }
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Reads standard error until a line appears or the process ends.
bool waitForLine(QProcess &process, QByteArray &output, const QByteArray &line)
{
    while (!output.contains(line)) {
        if (!process.waitForReadyRead(30000)) {
            output += process.readAllStandardError();
            return output.contains(line);
        }
        output += process.readAllStandardError();
    }
    return true;
}

} // namespace

class TestKavelProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Answered without a display, without the sign-in values and without reaching a running Kavel.
    void printsHelpAndVersionAndExits_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("--help") << QStringLiteral("--help") << QStringLiteral("Usage: kavel [URL...]");
        QTest::newRow("-h") << QStringLiteral("-h") << QStringLiteral("Usage: kavel [URL...]");
        QTest::newRow("--version") << QStringLiteral("--version") << QStringLiteral("Kavel " KAVEL_VERSION " (build ");
        QTest::newRow("-v") << QStringLiteral("-v") << QStringLiteral("Kavel " KAVEL_VERSION " (build ");
    }

    void printsHelpAndVersionAndExits()
    {
        QFETCH(QString, option);
        QFETCH(QString, firstLine);
        QTemporaryDir home;
        QProcessEnvironment env = cleanEnvironment(home);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        process.start(QStringLiteral(KAVEL_EXECUTABLE), { option });
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(QString::fromUtf8(process.readAllStandardOutput()).startsWith(firstLine));
        QCOMPARE(process.readAllStandardError(), QByteArray());
        QVERIFY(!QDir(home.filePath(QStringLiteral("config/kavel"))).exists());
    }

    void refusesToStartWithoutSignInConfiguration()
    {
        QTemporaryDir home;
        QProcess process;
        process.setProcessEnvironment(cleanEnvironment(home));
        process.setWorkingDirectory(home.path());
        process.start(QStringLiteral(KAVEL_EXECUTABLE), {});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 78);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                 QStringLiteral("External auth configuration is incomplete:\n"
                                "SUPABASE_URL: is required for Supabase-backed auth\n"
                                "SUPABASE_ANON_KEY: is required for Supabase-backed auth\n"
                                "GOOGLE_CLIENT_ID: is required for Google Sign-In\n"
                                "GOOGLE_REVERSED_CLIENT_ID: is required for Google callback handling\n"));
        QVERIFY(!QDir(home.filePath(QStringLiteral("config/kavel"))).exists());
    }

    void runsUntilTerminatedWithADamagedPreferencesFile()
    {
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("config/kavel")));
        const QString preferences = home.filePath(QStringLiteral("config/kavel/kavel.conf"));
        const QByteArray garbage("\xff\xfe\x00[General\nkavel_hotkey_enabled=@ByteArray(\n\x01", 44);
        {
            QFile file(preferences);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(garbage);
        }
        // The values come from a .env file in the working directory.
        {
            QFile env(home.filePath(QStringLiteral(".env")));
            QVERIFY(env.open(QIODevice::WriteOnly));
            env.write("SUPABASE_URL=https://project.example.com\nSUPABASE_ANON_KEY=anon\n"
                      "GOOGLE_CLIENT_ID=1-a.apps.googleusercontent.com\n"
                      "GOOGLE_REVERSED_CLIENT_ID=\"com.googleusercontent.apps.1-a\"\n");
        }

        QProcess process;
        process.setProcessEnvironment(cleanEnvironment(home));
        process.setWorkingDirectory(home.path());
        process.setReadChannel(QProcess::StandardError);
        process.start(QStringLiteral(KAVEL_EXECUTABLE), { QStringLiteral("--test-hotkey") });
        const auto stopOnFailure = qScopeGuard([&process] {
            process.kill();
            process.waitForFinished();
        });
        QByteArray output;
        QVERIFY2(waitForLine(process, output, "[AppDelegate] Hotkey notification posted\n"), output.constData());
        QVERIFY(output.contains("[AppDelegate] Launch: onboardingDone=0 hasAX="));
        QVERIFY(output.contains(" hotkeyEnabled=1\n"));
        const auto simulated = output.indexOf("[AppDelegate] Simulating hotkey trigger...\n");
        QVERIFY(simulated > output.indexOf("[AppDelegate] --test-hotkey flag detected, will simulate trigger in 2s\n"));
        QVERIFY(output.indexOf("[AppDelegate] Hotkey notification posted\n") > simulated);
        QCOMPARE(process.state(), QProcess::Running);

        process.terminate(); // SIGTERM
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        QFile file(preferences);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), garbage);
    }
};

QTEST_GUILESS_MAIN(TestKavelProcess)
#include "tst_kavelprocess.moc"
