// Launch at login over the real XDG autostart adapter, in a temporary configuration folder.

#include "TargetApp.h"

#include "RecordingLogSink.h"
#include "core/app/LaunchAtLoginManager.h"
#include "core/app/Logger.h"
#include "platform/linux/XdgAutostartLoginItems.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace kavel;
using namespace kavel::testing;

class TestLaunchAtLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
    }

    void enableWritesTheEntryAndDisableRemovesIt()
    {
        XdgAutostartLoginItems items(m_logger, QStringLiteral("app.kavel.Kavel"),
                                     QStringLiteral("/opt/kavel/bin/kavel"));
        LaunchAtLoginManager manager(items, !items.runsFromBuildFolder());
        QVERIFY(manager.isAvailable());
        QVERIFY(!manager.isEnabled());

        QCOMPARE(manager.setEnabled(true), std::nullopt);
        QVERIFY(QFile::exists(m_config->filePath(QStringLiteral("autostart/app.kavel.Kavel.desktop"))));
        QVERIFY(manager.isEnabled());

        QCOMPARE(manager.setEnabled(false), std::nullopt);
        QVERIFY(!QFile::exists(m_config->filePath(QStringLiteral("autostart/app.kavel.Kavel.desktop"))));
        QVERIFY(!manager.isEnabled());
        // Nothing registered: the adapter accepts the removal.
        QCOMPARE(manager.setEnabled(false), std::nullopt);
    }

    void readOnlyAutostartFolderFails()
    {
        const QString autostart = m_config->filePath(QStringLiteral("autostart"));
        QVERIFY(QDir().mkpath(autostart));
        if (::geteuid() == 0) {
            // Permissions do not hold back root: a folder where the entry belongs refuses the write instead.
            QVERIFY(QDir().mkpath(autostart + QStringLiteral("/app.kavel.Kavel.desktop")));
        }
        QVERIFY(QFile::setPermissions(autostart, QFile::ReadOwner | QFile::ExeOwner));
        const auto restore = qScopeGuard(
            [&autostart] { QFile::setPermissions(autostart, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        XdgAutostartLoginItems items(m_logger, QStringLiteral("app.kavel.Kavel"),
                                     QStringLiteral("/opt/kavel/bin/kavel"));
        LaunchAtLoginManager manager(items, true);

        const auto message = manager.setEnabled(true);
        QVERIFY(message.has_value());
        QVERIFY2(message->startsWith(QStringLiteral("Failed to enable launch at login: Could not write ")),
                 qPrintable(*message));
    }

    void buildFolderIsDevelopmentMode()
    {
        // This test runs from the build folder, next to CMakeCache.txt.
        XdgAutostartLoginItems items(m_logger, QStringLiteral("app.kavel.Kavel"),
                                     QCoreApplication::applicationFilePath());
        LaunchAtLoginManager manager(items, !items.runsFromBuildFolder());
        QVERIFY(!manager.isAvailable());
        QVERIFY(!manager.isEnabled());
        QCOMPARE(manager.setEnabled(true),
                 QStringLiteral("Launch at login is not available when running in development mode. Install Kavel to "
                                "use this feature."));
        QVERIFY(!QDir(m_config->filePath(QStringLiteral("autostart"))).exists());
    }

private:
    RecordingLogSink m_log;
    Logger m_logger { m_log, nullptr };
    std::unique_ptr<QTemporaryDir> m_config;
};

KAVEL_PLATFORM_TEST_MAIN(TestLaunchAtLogin)
#include "tst_launchatlogin.moc"
