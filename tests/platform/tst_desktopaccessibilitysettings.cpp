/*
 * Checks how DesktopAccessibilitySettings chooses an accessibility settings program from the
 * current desktop string and three injected functions: one that finds a program's path, one that
 * checks for a desktop entry, and a launcher that here records the command line. The rows cover
 * matching the desktop name without regard to case and inside a colon-separated list. They also
 * cover preferring the running desktop's program, falling back to another installed one, choosing
 * GNOME's panel argument by an installed desktop entry, and the log line written when nothing is
 * installed or a launch fails.
 */
#include "core/app/Logger.h"
#include "platform/linux/DesktopAccessibilitySettings.h"

#include "RecordingLogSink.h"

#include <QTest>

using namespace kavel;
using namespace kavel::testing;

class TestDesktopAccessibilitySettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void picksTheRunningDesktopsProgramFirst_data()
    {
        QTest::addColumn<QString>("currentDesktop");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("desktopEntries");
        QTest::addColumn<QString>("expected"); // program and arguments, or empty

        const QStringList everything { QStringLiteral("gnome-control-center"), QStringLiteral("systemsettings"),
                                       QStringLiteral("xfce4-accessibility-settings") };
        // Without the accessibility panel's desktop entry, GNOME opens the universal-access panel.
        QTest::newRow("GNOME 43") << QStringLiteral("GNOME") << everything << QStringList()
                                  << QStringLiteral("/usr/bin/gnome-control-center universal-access");
        // The GNOME part of a colon-separated list is matched. The installed
        // gnome-accessibility-panel.desktop switches the argument to accessibility.
        QTest::newRow("renamed GNOME panel") << QStringLiteral("ubuntu:GNOME") << everything
                                             << QStringList { QStringLiteral("gnome-accessibility-panel.desktop") }
                                             << QStringLiteral("/usr/bin/gnome-control-center accessibility");
        QTest::newRow("Plasma") << QStringLiteral("KDE") << everything << QStringList()
                                << QStringLiteral("/usr/bin/systemsettings kcm_access");
        // When only systemsettings5 is installed, it is launched with the same kcm_access
        // argument.
        QTest::newRow("Plasma 5 only") << QStringLiteral("KDE") << QStringList { QStringLiteral("systemsettings5") }
                                       << QStringList() << QStringLiteral("/usr/bin/systemsettings5 kcm_access");
        QTest::newRow("Xfce, lower case") << QStringLiteral("xfce") << everything << QStringList()
                                          << QStringLiteral("/usr/bin/xfce4-accessibility-settings");
        QTest::newRow("another desktop falls back to any known program")
            << QStringLiteral("openbox") << QStringList { QStringLiteral("xfce4-accessibility-settings") }
            << QStringList() << QStringLiteral("/usr/bin/xfce4-accessibility-settings");
        // An Xfce desktop whose own program is missing falls back to GNOME's.
        QTest::newRow("Xfce without its own program")
            << QStringLiteral("XFCE") << QStringList { QStringLiteral("gnome-control-center") } << QStringList()
            << QStringLiteral("/usr/bin/gnome-control-center universal-access");
        QTest::newRow("none installed") << QStringLiteral("GNOME") << QStringList() << QStringList() << QString();
    }
    void picksTheRunningDesktopsProgramFirst()
    {
        QFETCH(QString, currentDesktop);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, desktopEntries);
        QFETCH(QString, expected);

        RecordingLogSink log;
        Logger logger(log, nullptr);
        QStringList launched;
        DesktopAccessibilitySettings settings(
            logger, currentDesktop,
            [&](const QString &name) {
                // A found program resolves to /usr/bin/name; an empty string means not installed.
                return installed.contains(name) ? QStringLiteral("/usr/bin/%1").arg(name) : QString();
            },
            [&](const QString &entry) { return desktopEntries.contains(entry); },
            [&](const QString &program, const QStringList &arguments) {
                // Records the full command line and reports that the launch succeeded.
                launched.append((QStringList { program } + arguments).join(u' '));
                return true;
            });

        // canOpen and open must both be true exactly when a program is expected.
        QCOMPARE(settings.canOpen(), !expected.isEmpty());
        QCOMPARE(settings.open(), !expected.isEmpty());
        QCOMPARE(launched, expected.isEmpty() ? QStringList() : QStringList { expected });
        if (expected.isEmpty()) {
            QCOMPARE(log.lines(),
                     QStringList { QStringLiteral(
                         "[AccessibilityPermissionCoordinator] No accessibility settings program is installed") });
        }
    }

    void aProgramThatDoesNotStartIsReported()
    {
        RecordingLogSink log;
        Logger logger(log, nullptr);
        // Every program is found but every launch fails, so canOpen is true, open is false, and
        // the path of the failed program is logged.
        DesktopAccessibilitySettings settings(
            logger, QStringLiteral("XFCE"), [](const QString &name) { return QStringLiteral("/usr/bin/%1").arg(name); },
            [](const QString &) { return false; }, [](const QString &, const QStringList &) { return false; });
        QVERIFY(settings.canOpen());
        QVERIFY(!settings.open());
        QCOMPARE(log.lines(),
                 QStringList { QStringLiteral("[AccessibilityPermissionCoordinator] Could not start "
                                              "/usr/bin/xfce4-accessibility-settings") });
    }
};

QTEST_GUILESS_MAIN(TestDesktopAccessibilitySettings)
#include "tst_desktopaccessibilitysettings.moc"
