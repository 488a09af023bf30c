// The running application in the desktop session: hotkeys and a double copy open the panel next to
// the caret of a Qt and a GTK application, with a result from the development backend.

#include "AtspiDriver.h"
#include "DevServerHarness.h"
#include "FakeHostInfo.h"
#include "FakePreferenceStore.h"
#include "TargetApp.h"

#include "core/account/AuthService.h"
#include "core/account/AuthStateManager.h"
#include "core/app/Logger.h"
#include "core/app/QtScheduler.h"
#include "core/app/StderrLogSink.h"
#include "core/app/SystemRandom.h"
#include "core/backend/QtHttpTransport.h"
#include "core/history/Translation.h"
#include "core/hotkey/HotkeyConfig.h"
#include "core/settings/QSettingsPreferenceStore.h"
#include "core/settings/SettingsKeys.h"
#include "platform/linux/LibsecretKeychain.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoro/QCoroTask>

using namespace kavel;
using namespace kavel::testing;
using namespace Qt::StringLiterals;

namespace {

// The output of a command line tool, trimmed.
QString run(const QString &program, const QStringList &arguments)
{
    // Waits at most 5 seconds; a program that cannot start yields an empty string.
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The process id of the active window as text, compared with a process id turned into text.
QString activeWindowPid()
{
    return run(u"xdotool"_s, { u"getactivewindow"_s, u"getwindowpid"_s });
}

// The visible panel's geometry; empty when it is not mapped. Of Kavel's windows (the tray icon
// is one too) the panel is the one 560 wide.
QRect panelGeometry(qint64 kavelPid)
{
    // Lists the visible windows of kavel's process titled exactly Kavel, one window id per line.
    const QStringList windows
        = run(u"xdotool"_s,
              { u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(kavelPid), u"--name"_s, u"^Kavel$"_s })
              .split(u'\n', Qt::SkipEmptyParts);
    for (const QString &window : windows) {
        QHash<QString, int> values;
        // getwindowgeometry --shell prints KEY=value lines; each is split at its first '=', so
        // WIDTH=560 becomes 560, a non-number becomes 0, and a missing key reads as 0.
        for (const QString &line : run(u"xdotool"_s, { u"getwindowgeometry"_s, u"--shell"_s, window }).split(u'\n')) {
            values.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
        }
        const QRect geometry(values.value(u"X"_s), values.value(u"Y"_s), values.value(u"WIDTH"_s),
                             values.value(u"HEIGHT"_s));
        // The width is what tells the panel apart from the tray icon's window.
        if (geometry.width() == 560) {
            return geometry;
        }
    }
    // An empty rectangle means no mapped panel.
    return {};
}

} // namespace

class PanelEndToEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void verifyHotkeyInAQtField();
    void verifyHotkeyInAGtkField();
    void doubleCopyTranslates();
    void hungTargetLeavesKavelResponsive();

private:
    void startKavel();
    // The newest history record about text, once the application has written it.
    std::optional<Translation> recordFor(const QString &text);
    void expectPanelNextToCaret(const QRect &field);
    void pressEscapeAndExpectFocusBack(qint64 targetPid);

    // Replaced in every init and reset in cleanup.
    std::unique_ptr<DevServerHarness> m_server;
    // Config directory shared by the test process and kavel, so both read and write the same
    // preferences file.
    QTemporaryDir m_config;
    QProcess m_kavel;
    // Everything kavel writes to standard output and standard error, collected as it arrives.
    QByteArray m_kavelLog;
};

void PanelEndToEndTest::initTestCase()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
}

void PanelEndToEndTest::init()
{
    m_server = std::make_unique<DevServerHarness>([](devserver::DevServerConfig &config) { config.quiet = true; });
    m_server->clock().pin(QDateTime::currentDateTimeUtc());

    // Signed in with the development account, as a run before this one left it in the keyring.
    StderrLogSink sink;
    Logger logger(sink, nullptr);
    // The real desktop keyring: the session written here is what kavel restores at start, while
    // the other objects are local to init.
    LibsecretKeychain keychain(logger);
    QtHttpTransport transport;
    QtScheduler scheduler;
    SystemRandom random;
    FakeHostInfo host;
    host.env = { { u"SUPABASE_URL"_s, m_server->url(u"/hosted"_s).toString() },
                 { u"SUPABASE_ANON_KEY"_s, u"development-anon-key"_s } };
    FakePreferenceStore sharedGroup;
    AuthService service(AuthService::Dependencies {
        m_server->url(u"/api"_s), transport, scheduler, random, keychain,
        AuthService::makeDefaultProviderSessionManager(host, keychain, transport, scheduler), nullptr });
    AuthStateManager state(service, &sharedGroup, host);
    // Stops init when the development sign-in fails; every test needs the stored session.
    const auto session = QCoro::waitFor(state.signInForLocalDevelopment());
    QVERIFY2(session.has_value(), session ? "" : qPrintable(session.error().errorDescription()));

    // A user who has been through the first run; everything else as it comes.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    QSettingsPreferenceStore preferences(QSettingsPreferenceStore::standardDomainPath());
    // A finished onboarding lets kavel start its hotkeys without the first-run window; English to
    // German is what doubleCopyTranslates checks, and clipboard monitoring is what a double copy
    // needs.
    preferences.setBoolean(SettingsKeys::hasCompletedOnboarding, true);
    preferences.setString(SettingsKeys::nativeLanguage, u"EN"_s);
    preferences.setString(SettingsKeys::targetLanguage, u"DE"_s);
    preferences.setBoolean(SettingsKeys::clipboardMonitoringEnabled, true);
}

void PanelEndToEndTest::cleanup()
{
    // Writes kavel's output for the failed test next to any screenshot, named after the test
    // function.
    if (QTest::currentTestFailed() && qEnvironmentVariableIsSet("KAVEL_E2E_SCREENSHOTS")) {
        QFile log(qEnvironmentVariable("KAVEL_E2E_SCREENSHOTS") + u'/'
                  + QString::fromLatin1(QTest::currentTestFunction()) + u".log"_s);
        if (log.open(QIODevice::WriteOnly)) {
            log.write(m_kavelLog);
        }
    }
    // Ends kavel so the next test starts its own process.
    if (m_kavel.state() != QProcess::NotRunning) {
        m_kavel.terminate();
        m_kavel.waitForFinished(5000);
    }
    m_kavelLog.clear();
    // Deletes the config directory with its contents so the next test starts from the preferences
    // init writes.
    QDir(m_config.path()).removeRecursively();
    m_server.reset();
}

void PanelEndToEndTest::startKavel()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, m_config.path());
    environment.insert(u"KAVEL_API_BASE_URL"_s, m_server->url(u"/api"_s).toString());
    // The development account needs no hosted service; the address only has to be well formed.
    environment.insert(u"SUPABASE_URL"_s, u"https://127.0.0.1:9/hosted"_s);
    environment.insert(u"SUPABASE_ANON_KEY"_s, u"development-anon-key"_s);
    environment.insert(u"GOOGLE_CLIENT_ID"_s, u"000000000000-development.apps.googleusercontent.com"_s);
    environment.insert(u"GOOGLE_REVERSED_CLIENT_ID"_s, u"com.googleusercontent.apps.000000000000-development"_s);
    // Runs kavel on X11, whose windows xdotool can find, measure and activate.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    m_kavel.setProcessEnvironment(environment);
    // One channel for both outputs, collected into m_kavelLog by the connection below.
    m_kavel.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_kavel, &QProcess::readyRead, this, [this] { m_kavelLog += m_kavel.readAll(); });
    m_kavel.start(QStringLiteral(KAVEL_EXECUTABLE), {});
    QVERIFY(m_kavel.waitForStarted());
    // The hotkeys start once the session is restored.
    QTRY_VERIFY2_WITH_TIMEOUT(m_kavelLog.contains("[HotkeyManager] Started"), m_kavelLog.constData(), 20000);
}

// A new store on every call, so each read sees what kavel has written since; a history that fails
// to decode counts as empty and gives std::nullopt.
std::optional<Translation> PanelEndToEndTest::recordFor(const QString &text)
{
    QSettingsPreferenceStore preferences(QSettingsPreferenceStore::standardDomainPath());
    const auto data = preferences.data(SettingsKeys::translationHistory);
    if (!data) {
        return std::nullopt;
    }
    for (const Translation &record : Translation::decodeList(*data).value_or(QList<Translation>())) {
        if (record.originalText == text) {
            return record;
        }
    }
    return std::nullopt;
}

void PanelEndToEndTest::expectPanelNextToCaret(const QRect &field)
{
    QRect panel;
    // Assigns panel on each try until the panel is mapped or 5 seconds pass.
    QTRY_VERIFY_WITH_TIMEOUT(!(panel = panelGeometry(m_kavel.processId())).isEmpty(), 5000);
    QCOMPARE(panel.width(), 560);
    // Above the field's line or, where that does not fit, below it; never over it.
    QVERIFY2(panel.bottom() < field.top() || panel.top() > field.bottom(),
             qPrintable(u"panel %1,%2 %3x%4, field top %5"_s.arg(panel.x())
                            .arg(panel.y())
                            .arg(panel.width())
                            .arg(panel.height())
                            .arg(field.top())));
    // Also close to the field: a field bottom at 300 and a panel top at 320 differ by 20, under
    // the 40 pixel limit.
    QVERIFY(std::abs(panel.top() - field.bottom()) < 40 || std::abs(panel.bottom() - field.top()) < 40);
}

void PanelEndToEndTest::pressEscapeAndExpectFocusBack(qint64 targetPid)
{
    // kavel must hold the focus before Escape is sent, so the key goes to the panel.
    QTRY_COMPARE_WITH_TIMEOUT(activeWindowPid(), QString::number(m_kavel.processId()), 5000);
    // A screenshot of the whole screen is taken only when a directory for it is set.
    if (qEnvironmentVariableIsSet("KAVEL_E2E_SCREENSHOTS")) {
        run(u"import"_s,
            { u"-window"_s, u"root"_s,
              qEnvironmentVariable("KAVEL_E2E_SCREENSHOTS") + u'/' + QString::fromLatin1(QTest::currentTestFunction())
                  + u".png"_s });
    }
    QVERIFY(TargetApp::xdotool({ u"key"_s, u"Escape"_s }));
    QTRY_VERIFY2_WITH_TIMEOUT(panelGeometry(m_kavel.processId()).isEmpty(), m_kavelLog.constData(), 5000);
    // After the panel hides, the focus must go back to the application it came from.
    QTRY_COMPARE_WITH_TIMEOUT(activeWindowPid(), QString::number(targetPid), 5000);
}

void PanelEndToEndTest::verifyHotkeyInAQtField()
{
    TargetApp target;
    QVERIFY(target.start());
    startKavel();
    if (QTest::currentTestFailed()) {
        return;
    }
    const QString sentence = u"Yesterday I goes to the market"_s;
    // The field holds a leading sentence before the one with the error; the record below is looked
    // up by that last sentence alone, so the check only passes when that sentence alone was taken
    // as the text.
    QVERIFY(target.command(u"set lineEdit Hello there. "_s + sentence));
    QVERIFY(target.command(u"focus lineEdit"_s));
    QVERIFY(target.activate());

    // --clearmodifiers releases held modifier keys so only ctrl+d reaches the hotkey manager.
    QVERIFY(TargetApp::xdotool({ u"key"_s, u"--clearmodifiers"_s, u"ctrl+d"_s }));
    expectPanelNextToCaret(target.geometry(u"lineEdit"_s));
    if (QTest::currentTestFailed()) {
        return;
    }
    std::optional<Translation> record;
    QTRY_VERIFY2_WITH_TIMEOUT((record = recordFor(sentence)).has_value(), m_kavelLog.constData(), 10000);
    QCOMPARE(record->category, TranslationCategory::verification);
    QVERIFY(!record->translatedText.isEmpty());
    pressEscapeAndExpectFocusBack(target.pid());
}

void PanelEndToEndTest::verifyHotkeyInAGtkField()
{
    // Starts the GTK target program instead of the default one; its commands name no widget.
    TargetApp target(u"" KAVEL_GTK_TARGET_APP ""_s);
    QVERIFY(target.start());
    startKavel();
    if (QTest::currentTestFailed()) {
        return;
    }
    const QString sentence = u"She dont like apples"_s;
    const QString text = u"Fine. "_s + sentence;
    QVERIFY(target.command(u"set "_s + text));
    QVERIFY(target.command(u"focus"_s));
    // Focusing an entry selects all of it; the caret goes back to the end.
    QVERIFY(target.command(u"select %1 %1"_s.arg(text.size())));
    QVERIFY(target.activate());

    QVERIFY(TargetApp::xdotool({ u"key"_s, u"--clearmodifiers"_s, u"ctrl+d"_s }));
    // Only checks that the panel is shown, not where.
    QTRY_VERIFY_WITH_TIMEOUT(!panelGeometry(m_kavel.processId()).isEmpty(), 5000);
    std::optional<Translation> record;
    QTRY_VERIFY2_WITH_TIMEOUT((record = recordFor(sentence)).has_value(), m_kavelLog.constData(), 10000);
    QCOMPARE(record->category, TranslationCategory::verification);
    pressEscapeAndExpectFocusBack(target.pid());
}

void PanelEndToEndTest::doubleCopyTranslates()
{
    TargetApp target;
    QVERIFY(target.start());
    startKavel();
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(target.command(u"set lineEdit house"_s));
    QVERIFY(target.command(u"focus lineEdit"_s));
    QVERIFY(target.activate());
    // Selects all of the field and copies it, the first of the two copies.
    QVERIFY(TargetApp::xdotool({ u"key"_s, u"--clearmodifiers"_s, u"ctrl+a"_s }));
    QVERIFY(TargetApp::xdotool({ u"key"_s, u"--clearmodifiers"_s, u"ctrl+c"_s }));
    // Two copies, each seen by its own poll of the clipboard.
    QTest::qWait(1200);
    QVERIFY(TargetApp::xdotool({ u"key"_s, u"--clearmodifiers"_s, u"ctrl+c"_s }));

    QTRY_VERIFY_WITH_TIMEOUT(!panelGeometry(m_kavel.processId()).isEmpty(), 5000);
    std::optional<Translation> record;
    QTRY_VERIFY2_WITH_TIMEOUT((record = recordFor(u"house"_s)).has_value(), m_kavelLog.constData(), 10000);
    // A double copy translates with the languages set in init: English source, German target, and
    // a result that differs from the copied word.
    QCOMPARE(record->category, TranslationCategory::translation);
    QCOMPARE(record->sourceLanguage, Language::english);
    QCOMPARE(record->targetLanguage, Language::german);
    QVERIFY(!record->translatedText.isEmpty());
    QVERIFY(record->translatedText != u"house"_s);
}

void PanelEndToEndTest::hungTargetLeavesKavelResponsive()
{
    TargetApp target;
    QVERIFY(target.start());
    startKavel();
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(target.command(u"set lineEdit Yesterday I goes to the market"_s));
    QVERIFY(target.command(u"focus lineEdit"_s));
    QVERIFY(target.activate());
    constexpr int hangMs = 5000;
    // Tells the target to block for 5 seconds and waits for its confirmation before pressing the
    // hotkey.
    target.send(u"hang %1"_s.arg(hangMs));
    QVERIFY(target.waitForLine(u"hanging"_s));
    // Measures from the start of the hang, to show below that kavel did not wait it out.
    QElapsedTimer hanging;
    hanging.start();

    QVERIFY(TargetApp::xdotool({ u"key"_s, u"--clearmodifiers"_s, u"ctrl+d"_s }));
    // The capture gives the application up after one wait instead of waiting it out.
    QTRY_VERIFY2_WITH_TIMEOUT(!panelGeometry(m_kavel.processId()).isEmpty(), m_kavelLog.constData(), hangMs);
    // Reads kavel's own widgets, since the panel text has to be checked on kavel's side.
    AtspiDriver kavel(m_kavel.processId());
    QTRY_VERIFY2_WITH_TIMEOUT(kavel.shows(u"No text found. Select text in any app and try again."_s),
                              qPrintable(kavel.describe()), hangMs);
    // Kavel's own interface answers all along: Escape hides the panel at once.
    QVERIFY(TargetApp::xdotool({ u"key"_s, u"Escape"_s }));
    QTRY_VERIFY_WITH_TIMEOUT(panelGeometry(m_kavel.processId()).isEmpty(), hangMs);
    // Everything, from the hotkey to the panel hiding, must take less than the 5 second hang.
    QVERIFY2(hanging.elapsed() < hangMs, "Kavel waited for the hung application");
    // The target must still come back and report it is done.
    QVERIFY(target.waitForLine(u"done"_s));
}

KAVEL_PLATFORM_TEST_MAIN(PanelEndToEndTest)
#include "tst_panel_e2e.moc"
