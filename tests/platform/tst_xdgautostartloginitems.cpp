/*
 * Tests XdgAutostartLoginItems inside a throwaway configuration home. init gives every test a new
 * QTemporaryDir and points XDG_CONFIG_HOME at it, so each test starts with no autostart folder.
 * installed builds items for the fixed identifier app.kavel.Kavel with a chosen program path.
 * entryText reads back what registerApp wrote and gives an empty array when there is no file. The
 * tests cover register and unregister, quoting in Exec, entries the desktop switched off, a
 * blocked folder and the refusal to register from a build folder.
 */
#include "TargetApp.h"

#include "RecordingLogSink.h"
#include "core/app/Logger.h"
#include "platform/linux/XdgAutostartLoginItems.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;

class TestXdgAutostartLoginItems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void registerWritesTheEntryAndUnregisterRemovesIt();
    void entryQuotesTheProgram();
    void hiddenOrDisabledEntryIsNotEnabled_data();
    void hiddenOrDisabledEntryIsNotEnabled();
    void unwritableFolderGivesAReadableError();
    void buildFolderIsUnavailable();

private:
    // The default program lies outside any build folder, unlike the path buildFolderIsUnavailable
    // passes, so registration is allowed.
    XdgAutostartLoginItems installed(const QString &program = QStringLiteral("/opt/kavel/bin/kavel"))
    {
        return XdgAutostartLoginItems(m_logger, QStringLiteral("app.kavel.Kavel"), program);
    }
    QByteArray entryText(const XdgAutostartLoginItems &items)
    {
        QFile file(items.entryPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    RecordingLogSink m_log;
    Logger m_logger { m_log, nullptr };
    // Replaced in init for each test, which deletes the previous temporary folder and everything
    // written into it.
    std::unique_ptr<QTemporaryDir> m_config;
};

void TestXdgAutostartLoginItems::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
}

void TestXdgAutostartLoginItems::registerWritesTheEntryAndUnregisterRemovesIt()
{
    XdgAutostartLoginItems items = installed();
    QCOMPARE(items.entryPath(), m_config->filePath(QStringLiteral("autostart/app.kavel.Kavel.desktop")));
    QCOMPARE(items.status(), LoginItems::Status::notRegistered);

    QVERIFY(items.registerApp());
    QCOMPARE(items.status(), LoginItems::Status::enabled);
    const QByteArray entry = entryText(items);
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    QVERIFY(entry.contains("\nType=Application\n"));
    QVERIFY(entry.contains("\nExec=\"/opt/kavel/bin/kavel\"\n"));

    // A second registration succeeds and leaves the status enabled.
    QVERIFY(items.registerApp()); // again: still one entry, still enabled
    QCOMPARE(items.status(), LoginItems::Status::enabled);
    QVERIFY(items.unregisterApp());
    QVERIFY(!QFile::exists(items.entryPath()));
    QCOMPARE(items.status(), LoginItems::Status::notRegistered);
    QVERIFY(items.unregisterApp()); // nothing registered: accepted
}

void TestXdgAutostartLoginItems::entryQuotesTheProgram()
{
    XdgAutostartLoginItems items = installed(QStringLiteral("/home/a b/\"q\"/$x\\y/kavel"));
    QVERIFY(items.registerApp());
    QVERIFY2(entryText(items).contains("\nExec=\"/home/a b/\\\\\"q\\\\\"/\\\\$x\\\\\\\\y/kavel\"\n"),
             entryText(items).constData());
}

void TestXdgAutostartLoginItems::hiddenOrDisabledEntryIsNotEnabled_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("hidden") << QByteArray("Hidden=true");
    QTest::newRow("disabled") << QByteArray("X-GNOME-Autostart-enabled=false");
}

void TestXdgAutostartLoginItems::hiddenOrDisabledEntryIsNotEnabled()
{
    QFETCH(QByteArray, line);
    XdgAutostartLoginItems items = installed();
    QVERIFY(items.registerApp());
    // As the desktop's session settings leave an entry the user switched off.
    QFile file(items.entryPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // status is expected to read the file afresh, because items was built before this rewrite.
    file.write("[Desktop Entry]\nType=Application\nExec=\"/opt/kavel/bin/kavel\"\n" + line + '\n');
    file.close();
    QCOMPARE(items.status(), LoginItems::Status::notRegistered);
}

void TestXdgAutostartLoginItems::unwritableFolderGivesAReadableError()
{
    // A file where the autostart folder belongs.
    QFile blocker(m_config->filePath(QStringLiteral("autostart")));
    // An empty regular file under the name autostart stops the folder from being created.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostartLoginItems items = installed();
    const auto registered = items.registerApp();
    QVERIFY(!registered);
    // The error message names the path that could not be made into a folder.
    QCOMPARE(registered.error(), QStringLiteral("Could not create the folder %1.").arg(blocker.fileName()));
    QCOMPARE(items.status(), LoginItems::Status::notRegistered);
}

void TestXdgAutostartLoginItems::buildFolderIsUnavailable()
{
    // This test runs from the build folder, next to CMakeCache.txt.
    XdgAutostartLoginItems items = installed(QCoreApplication::applicationFilePath());
    QVERIFY(items.runsFromBuildFolder());
    // From a build folder the status is notFound, not notRegistered.
    QCOMPARE(items.status(), LoginItems::Status::notFound);
    const auto registered = items.registerApp();
    QVERIFY(!registered);
    QCOMPARE(registered.error(), QStringLiteral("Launch at login is not available when running from a build folder."));
    QVERIFY(!QFile::exists(items.entryPath()));
    // From a build folder unregistering also fails, even though nothing is registered.
    QVERIFY(!items.unregisterApp());
    QVERIFY(
        m_log.lines().contains(QStringLiteral("[XdgAutostartLoginItems] Unavailable: running from a build folder")));
}

KAVEL_PLATFORM_TEST_MAIN(TestXdgAutostartLoginItems)
#include "tst_xdgautostartloginitems.moc"
