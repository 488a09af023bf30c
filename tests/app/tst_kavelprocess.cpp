// Starts the real kavel executable the way a user's session would.

#include "PrivateBusEnvironment.h"
#include "SilentSecretService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// Starts from the caller's environment but drops the sign-in variables and both display variables,
// so each test decides on those itself. HOME, the config home and the runtime directory all point
// into the temporary folder, which keeps preferences and locks out of the real home. The offscreen
// Qt platform lets the app run without a display unless a test removes it.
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
        // Each wait allows 30 seconds of silence. On a timeout or an exit, whatever is left is
        // read once more before checking, so a line written just before exit still counts.
        if (!process.waitForReadyRead(30000)) {
            output += process.readAllStandardError();
            return output.contains(line);
        }
        output += process.readAllStandardError();
    }
    return true;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // On failure QVERIFY returns from this helper only, and the caller carries on while the
    // failure is still recorded.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The sign-in configuration, from a .env file in the working directory.
void writeSignInConfiguration(const QTemporaryDir &home)
{
    // Written as .env in the temporary home, which is also the process's working directory in
    // these tests.
    writeFile(home.filePath(QStringLiteral(".env")),
              "SUPABASE_URL=https://project.example.com\nSUPABASE_ANON_KEY=anon\n"
              "GOOGLE_CLIENT_ID=1-a.apps.googleusercontent.com\n"
              "GOOGLE_REVERSED_CLIENT_ID=\"com.googleusercontent.apps.1-a\"\n");
}

// A kavel process that is killed when the test ends, however it ends.
struct Kavel
{
    explicit Kavel(const QTemporaryDir &home, const QProcessEnvironment &env)
    {
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        // Standard error is the read channel because the app's log lines go there, and that is the
        // channel waitForReadyRead follows.
        process.setReadChannel(QProcess::StandardError);
        // KAVEL_EXECUTABLE is a macro given to the compiler that holds the program's path.
        process.start(QStringLiteral(KAVEL_EXECUTABLE), {});
    }
    ~Kavel()
    {
        // SIGCONT wakes a process that a test stopped with SIGSTOP before the process is killed
        // and waited for.
        if (process.processId() > 0) {
            ::kill(pid_t(process.processId()), SIGCONT);
        }
        process.kill();
        process.waitForFinished();
    }
    bool waitForLine(const QByteArray &line) { return ::waitForLine(process, output, line); }
    bool waitForExit()
    {
        // Thirty seconds for the process to end, then the rest of standard error is appended.
        const bool ended = process.waitForFinished(30000);
        output += process.readAllStandardError();
        return ended;
    }

    QProcess process;
    QByteArray output;
};

} // namespace

class TestKavelProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Answered without a display, without the sign-in values and without reaching a running Kavel.
    void printsHelpAndVersionAndExits_data()
    {
        // Each row passes one option and the start of the first standard output line that option
        // must print.
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("--help") << QStringLiteral("--help") << QStringLiteral("Usage: kavel [URL...]");
        QTest::newRow("-h") << QStringLiteral("-h") << QStringLiteral("Usage: kavel [URL...]");
        // KAVEL_VERSION is joined in by string-literal concatenation, so the expected text follows
        // the build's version.
        QTest::newRow("--version") << QStringLiteral("--version") << QStringLiteral("Kavel " KAVEL_VERSION " (build ");
        QTest::newRow("-v") << QStringLiteral("-v") << QStringLiteral("Kavel " KAVEL_VERSION " (build ");
    }

    void printsHelpAndVersionAndExits()
    {
        QFETCH(QString, option);
        QFETCH(QString, firstLine);
        QTemporaryDir home;
        QProcessEnvironment env = cleanEnvironment(home);
        // Neither the offscreen platform nor a session bus is left, so the options must be
        // answered before any display or bus is needed.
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
        // No config/kavel folder afterwards shows that answering the option wrote no preferences.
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
        // A start without any sign-in variable must give 78 and exactly this four-line message.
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
        // The explicit length keeps the embedded zero byte, where a plain C string would end.
        const QByteArray garbage("\xff\xfe\x00[General\nkavel_hotkey_enabled=@ByteArray(\n\x01", 44);
        {
            QFile file(preferences);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(garbage);
        }
        // The shared suite is damaged too, and the launch retires a key there.
        const QString sharedGroup = home.filePath(QStringLiteral("config/kavel/shared-group.conf"));
        const QByteArray damagedSharedGroup("[General]\nhasSkippedAuth=true\n\x01a line that is not a value\n");
        writeFile(sharedGroup, damagedSharedGroup);
        writeSignInConfiguration(home);

        QProcess process;
        process.setProcessEnvironment(cleanEnvironment(home));
        process.setWorkingDirectory(home.path());
        process.setReadChannel(QProcess::StandardError);
        // --test-hotkey makes the app simulate a hotkey trigger after launch, as the log lines
        // checked below show.
        process.start(QStringLiteral(KAVEL_EXECUTABLE), { QStringLiteral("--test-hotkey") });
        // Kills the process if a check fails and returns early; once the process has ended, kill
        // and wait have nothing left to do.
        const auto stopOnFailure = qScopeGuard([&process] {
            process.kill();
            process.waitForFinished();
        });
        QByteArray output;
        QVERIFY2(waitForLine(process, output, "[AppDelegate] Hotkey notification posted\n"), output.constData());
        QVERIFY(output.contains("[AppDelegate] Launch: onboardingDone=0 hasAX="));
        // The damaged file did not stop the hotkey from reading as enabled.
        QVERIFY(output.contains(" hotkeyEnabled=1\n"));
        const auto simulated = output.indexOf("[AppDelegate] Simulating hotkey trigger...\n");
        // The simulation line must come after the flag line, and the notification after the
        // simulation.
        QVERIFY(simulated > output.indexOf("[AppDelegate] --test-hotkey flag detected, will simulate trigger in 2s\n"));
        QVERIFY(output.indexOf("[AppDelegate] Hotkey notification posted\n") > simulated);
        QCOMPARE(process.state(), QProcess::Running);

        // SIGTERM must end the app cleanly with exit code 0.
        process.terminate(); // SIGTERM
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        QFile file(preferences);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Both damaged files must be left byte for byte as they were, even though the launch
        // retires a key in the shared suite.
        QCOMPARE(file.readAll(), garbage);
        QFile shared(sharedGroup);
        QVERIFY(shared.open(QIODevice::ReadOnly));
        QCOMPARE(shared.readAll(), damagedSharedGroup);
    }

    void withoutADisplaySaysSoAndExits_data()
    {
        QTest::addColumn<QString>("display");
        QTest::newRow("DISPLAY unset") << QString();
        QTest::newRow("no X server there") << QStringLiteral(":4711");
    }

    void withoutADisplaySaysSoAndExits()
    {
        QFETCH(QString, display);
        QTemporaryDir home;
        writeSignInConfiguration(home);
        QProcessEnvironment env = cleanEnvironment(home);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // An empty row leaves DISPLAY unset, since cleanEnvironment already removed it.
        if (!display.isEmpty()) {
            env.insert(QStringLiteral("DISPLAY"), display);
        }
        Kavel kavel(home, env);
        QVERIFY(kavel.waitForExit());
        QCOMPARE(kavel.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kavel.process.exitCode(), 69);
        // Exactly one line, beginning with the no-display message, is written to standard error.
        QVERIFY2(kavel.output.startsWith("[KavelApp] no display: "), kavel.output.constData());
        QVERIFY2(kavel.output.endsWith('\n') && kavel.output.count('\n') == 1, kavel.output.constData());
        QVERIFY(!QDir(home.filePath(QStringLiteral("config/kavel"))).exists());
    }

    void neverRunsBesideAHungInstance()
    {
        // A private session bus, so the test does not depend on the session it runs in.
        QTemporaryDir busRuntime;
        QProcess bus;
        // With --print-address=1 the daemon writes its bus address to standard output, which
        // readLine below takes.
        bus.setProcessEnvironment(kavel::testing::privateBusEnvironment(busRuntime.path()));
        bus.start(QStringLiteral("dbus-daemon"),
                  { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
        // Without a daemon that starts and prints its address, the test is skipped rather than
        // failed.
        if (!bus.waitForStarted() || !bus.waitForReadyRead()) {
            QSKIP("needs dbus-daemon");
        }
        const auto stopBus = qScopeGuard([&bus] {
            bus.kill();
            bus.waitForFinished();
        });
        QTemporaryDir home;
        writeSignInConfiguration(home);
        QProcessEnvironment env = cleanEnvironment(home);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(bus.readLine()).trimmed());

        Kavel first(home, env);
        QVERIFY2(first.waitForLine("[AppDelegate] Launch:"), first.output.constData());
        // The first instance must report that it is the running instance on the private bus.
        QVERIFY(first.output.contains("[DBusSingleInstance] Available: this is the running instance\n"));
        // SIGSTOP freezes the first instance, so it is still running but cannot answer the second
        // launch.
        QCOMPARE(::kill(pid_t(first.process.processId()), SIGSTOP), 0);

        Kavel second(home, env);
        QVERIFY(second.waitForExit());
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        // The second launch must refuse with code 75, name the stopped process and never reach the
        // app delegate.
        QCOMPARE(second.process.exitCode(), 75);
        QVERIFY2(second.output.contains(QStringLiteral("[DBusSingleInstance] Kavel is already running (process %1) "
                                                       "but does not answer; not starting a second one\n")
                                            .arg(first.process.processId())
                                            .toUtf8()),
                 second.output.constData());
        QVERIFY(!second.output.contains("[AppDelegate]"));

        // Awake again, it takes the next launch over as before.
        QCOMPARE(::kill(pid_t(first.process.processId()), SIGCONT), 0);
        // After SIGCONT, a third launch hands its zero URLs to the first instance and exits with
        // 0.
        Kavel third(home, env);
        QVERIFY(third.waitForExit());
        QCOMPARE(third.process.exitCode(), 0);
        QVERIFY2(third.output.contains("[DBusSingleInstance] Handed 0 URL(s) to the running instance\n"),
                 third.output.constData());
    }

    void staysResponsiveWhileTheKeyringKeepsSilent()
    {
        kavel::testing::SilentSecretService silentService;
        // An empty bus address from the silent service makes the test skip.
        if (silentService.busAddress().isEmpty()) {
            QSKIP("needs dbus-daemon");
        }
        QTemporaryDir home;
        writeSignInConfiguration(home);
        QProcessEnvironment env = cleanEnvironment(home);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), silentService.busAddress());

        Kavel first(home, env);
        QVERIFY2(first.waitForLine("[DBusSingleInstance] Available: this is the running instance\n"),
                 first.output.constData());
        // The session restore waits on the keyring; the launch and the event loop do not.
        QVERIFY2(first.waitForLine("[AppDelegate] Launch:"), first.output.constData());
        // A second launch being handed off shows that the first instance's event loop still
        // answers.
        Kavel second(home, env);
        QVERIFY(second.waitForExit());
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY2(second.output.contains("[DBusSingleInstance] Handed 0 URL(s) to the running instance\n"),
                 second.output.constData());
    }

    void aSecondWriterOfThePreferencesIsRefused()
    {
        QTemporaryDir home;
        writeSignInConfiguration(home);
        QProcessEnvironment env = cleanEnvironment(home);
        // Without a session bus nothing else keeps two instances apart.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + home.filePath(QStringLiteral("none")));

        auto first = std::make_unique<Kavel>(home, env);
        QVERIFY2(first->waitForLine("[AppDelegate] Launch:"), first->output.constData());
        // With the bus unreachable, single-instance checking is reported as unavailable, and only
        // the preferences lock is left.
        QVERIFY(first->output.contains("[DBusSingleInstance] Unavailable: no session bus"));
        const QString folder = home.filePath(QStringLiteral("config/kavel"));
        // Leaving out the user bits, which Qt reports alongside the owner bits, the folder must
        // grant read, write and execute to the owner only.
        QCOMPARE(QFileInfo(folder).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        Kavel second(home, env);
        QVERIFY(second.waitForExit());
        QCOMPARE(second.process.exitCode(), 75);
        // The lock message names the folder and the first process's id, and the second process
        // exits with 75.
        QVERIFY2(second.output.contains(QStringLiteral("[KavelApp] The preferences in %1 are in use by process %2; "
                                                       "not starting a second Kavel\n")
                                            .arg(folder)
                                            .arg(first->process.processId())
                                            .toUtf8()),
                 second.output.constData());
        QVERIFY(!second.output.contains("[AppDelegate]"));

        // The lock of a process that died does not keep the next start out.
        first->process.kill();
        QVERIFY(first->process.waitForFinished());
        // Reset after the kill so the Kavel destructor runs now, not at the end of the test.
        first.reset();
        Kavel third(home, env);
        // A third start reaching launch shows that the dead process's lock no longer blocks.
        QVERIFY2(third.waitForLine("[AppDelegate] Launch:"), third.output.constData());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the tests only start and watch
// processes.
QTEST_GUILESS_MAIN(TestKavelProcess)
#include "tst_kavelprocess.moc"
