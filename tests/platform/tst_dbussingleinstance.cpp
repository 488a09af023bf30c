/*
 * Checks the D-Bus single-instance guard. The static urlsIn picks the URLs out of a launch's
 * arguments, and the bus tests claim a name, run a separate second-launch program against it and
 * watch the signals the first instance emits. launchSecond starts that program with the
 * application id followed by the arguments. It returns the program's exit code, or -1 if the
 * program crashed or ran longer than 10 seconds. Bus tests are skipped when no desktop session is
 * available.
 */
#include "TargetApp.h"

#include "RecordingLogSink.h"
#include "core/app/Logger.h"
#include "platform/linux/DBusSingleInstance.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;

class TestDBusSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsUrlsAmongArguments_data();
    void findsUrlsAmongArguments();
    void secondLaunchHandsOverItsUrl();
    void secondLaunchWithoutUrlActivates();
    void firstLaunchBecomesTheInstance();

private:
    // Runs a later launch with the arguments and returns its exit status.
    int launchSecond(const QString &applicationId, const QStringList &arguments);

    RecordingLogSink m_log;
    Logger m_logger { m_log, nullptr };
    // The process id makes the bus name unique per test process, so two runs at once do not claim
    // the same name.
    const QString m_id = QStringLiteral("app.kavel.Test%1").arg(QCoreApplication::applicationPid());
};

int TestDBusSingleInstance::launchSecond(const QString &applicationId, const QStringList &arguments)
{
    QProcess second;
    // The child's output goes straight to this test's output.
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(KAVEL_SECOND_INSTANCE), QStringList { applicationId } + arguments);
    // The running instance answers from this test's event loop, so wait while processing events.
    if (!QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 10000)) {
        second.kill();
        return -1;
    }
    // A crash reports -1, the same as a timeout, so it can never match an expected exit code.
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

void TestDBusSingleInstance::findsUrlsAmongArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<QUrl>>("urls");
    const QString callback = QStringLiteral("app.kavel.Kavel:/oauth2redirect?code=4%2F0Ab&state=xyz");
    // The first argument is taken as the program and skipped; the callback after it is returned as
    // a URL.
    QTest::newRow("callback") << QStringList { QStringLiteral("kavel"), callback } << QList<QUrl> { QUrl(callback) };
    // Options, plain paths and file: URLs are all left out.
    QTest::newRow("options and files are not URLs")
        << QStringList { QStringLiteral("kavel"), QStringLiteral("--test-hotkey"), QStringLiteral("/tmp/x"),
                         QStringLiteral("file:///tmp/x") }
        << QList<QUrl> {};
    // A URL standing alone at index 0 is treated as the program, so nothing is returned.
    QTest::newRow("the program itself is skipped")
        << QStringList { QStringLiteral("https://example.org/kavel") } << QList<QUrl> {};
}

void TestDBusSingleInstance::findsUrlsAmongArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<QUrl>, urls);
    QCOMPARE(DBusSingleInstance::urlsIn(arguments), urls);
}

void TestDBusSingleInstance::secondLaunchHandsOverItsUrl()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    DBusSingleInstance instance(m_logger, m_id);
    QVERIFY(instance.claim());
    QSignalSpy received(&instance, &DBusSingleInstance::urlsReceived);
    const QString callback = QStringLiteral("app.kavel.Kavel:/oauth2redirect?code=4%2F0Ab&state=xyz");

    // The launch exits 0 after handing over, and exactly one urlsReceived carries the callback,
    // without the option that came before it.
    QCOMPARE(launchSecond(m_id, { QStringLiteral("--test-hotkey"), callback }), 0);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().first().value<QList<QUrl>>(), QList<QUrl> { QUrl(callback) });
}

void TestDBusSingleInstance::secondLaunchWithoutUrlActivates()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    DBusSingleInstance instance(m_logger, m_id);
    QVERIFY(instance.claim());
    QSignalSpy activated(&instance, &DBusSingleInstance::activationRequested);
    QSignalSpy received(&instance, &DBusSingleInstance::urlsReceived);
    // A launch with no URL asks for activation and sends no URLs.
    QCOMPARE(launchSecond(m_id, {}), 0);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(received.size(), 0);
}

void TestDBusSingleInstance::firstLaunchBecomesTheInstance()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    {
        // The instance lives only in this block, so it is destroyed before the second launch,
        // which the test then expects to exit with code 2.
        DBusSingleInstance instance(m_logger, m_id);
        QVERIFY(instance.claim());
    }
    // The name was given back when the instance ended, so the next launch is the instance.
    QCOMPARE(launchSecond(m_id, {}), 2);
}

KAVEL_PLATFORM_TEST_MAIN(TestDBusSingleInstance)
#include "tst_dbussingleinstance.moc"
