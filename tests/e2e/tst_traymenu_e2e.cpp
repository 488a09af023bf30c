// The real application in the headless desktop session: its tray item opens the menu, a language
// chosen there is checked there and shows in the settings window, and "Preferences..." opens it.
// Clicks and keys go through xdotool. Popup menus are not in an application's accessibility tree,
// so the menu is followed by the focus events of its items; windows are read from the tree.

#include "AtspiDriver.h"
#include "TargetApp.h"

#include "core/settings/Language.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atspi/atspi.h>

#include <functional>

using namespace kavel;
using namespace kavel::testing;
using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 15000;

// The menu item that has the keyboard focus now, as the accessibility bus reports it.
class FocusWatch
{
public:
    FocusWatch()
        : m_listener(atspi_event_listener_new(&FocusWatch::onEvent, this, nullptr))
    {
        atspi_event_listener_register(m_listener, "object:state-changed:focused", nullptr);
    }
    ~FocusWatch()
    {
        atspi_event_listener_deregister(m_listener, "object:state-changed:focused", nullptr);
        g_object_unref(m_listener);
    }

    QString name() const { return m_name; }
    bool isChecked() const { return m_checked; }

    // Presses `key` and waits for the focus to move.
    bool press(const QString &key)
    {
        const int before = m_events;
        return TargetApp::xdotool({ u"key"_s, key }) && QTest::qWaitFor([&] { return m_events != before; }, kWaitMs);
    }
    // Moves down the open menu until `item` has the focus.
    bool moveTo(const QString &item)
    {
        for (int i = 0; i < 20; ++i) {
            if (m_name == item) {
                return true;
            }
            if (!press(u"Down"_s)) {
                return false;
            }
        }
        return m_name == item;
    }

private:
    static void onEvent(AtspiEvent *event, void *self)
    {
        auto *watch = static_cast<FocusWatch *>(self);
        if (!event->source || event->detail1 != 1) {
            return;
        }
        gchar *name = atspi_accessible_get_name(event->source, nullptr);
        watch->m_name = QString::fromUtf8(name ? name : "");
        g_free(name);
        AtspiStateSet *states = atspi_accessible_get_state_set(event->source);
        watch->m_checked = states && atspi_state_set_contains(states, ATSPI_STATE_CHECKED);
        if (states) {
            g_object_unref(states);
        }
        ++watch->m_events;
    }

    AtspiEventListener *m_listener;
    QString m_name;
    bool m_checked = false;
    int m_events = 0;
};

bool clickAt(const QPoint &point)
{
    return TargetApp::xdotool(
        { u"mousemove"_s, QString::number(point.x()), QString::number(point.y()), u"click"_s, u"1"_s });
}

// The trayer's window, which holds only Kavel's item in this session.
QRect trayGeometry()
{
    QProcess search;
    search.start(u"xdotool"_s,
                 { u"search"_s, u"--onlyvisible"_s, u"--class"_s, u"trayer"_s, u"getwindowgeometry"_s, u"--shell"_s });
    if (!search.waitForFinished(kWaitMs)) {
        return {};
    }
    QMap<QString, int> values;
    for (const QString &line : QString::fromUtf8(search.readAllStandardOutput()).split(u'\n')) {
        const auto parts = line.split(u'=');
        if (parts.size() == 2) {
            values[parts[0]] = parts[1].toInt();
        }
    }
    return QRect(values.value(u"X"_s), values.value(u"Y"_s), values.value(u"WIDTH"_s), values.value(u"HEIGHT"_s));
}

QString languageItem(Language language)
{
    return language.flag() + u' ' + language.displayName();
}

QString pickerEntry(Language language)
{
    return language.displayNameWithFlag();
}

} // namespace

class TestTrayMenuEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!hasDesktopSession()) {
            QSKIP("needs the headless desktop session");
        }
    }

    void menuLanguagesAndPreferences()
    {
        QTemporaryDir home;
        {
            QFile env(home.filePath(u".env"_s));
            QVERIFY(env.open(QIODevice::WriteOnly));
            env.write("SUPABASE_URL=https://project.example.com\nSUPABASE_ANON_KEY=anon\n"
                      "GOOGLE_CLIENT_ID=1-a.apps.googleusercontent.com\n"
                      "GOOGLE_REVERSED_CLIENT_ID=com.googleusercontent.apps.1-a\n");
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
        // The first-run window would cover the screen; this run is past it.
        QVERIFY(QDir().mkpath(home.filePath(u"config/kavel"_s)));
        {
            QFile preferences(home.filePath(u"config/kavel/kavel.conf"_s));
            QVERIFY(preferences.open(QIODevice::WriteOnly));
            preferences.write("[General]\nkavel_has_completed_onboarding=true\nkavel_native_language=EN\n"
                              "kavel_target_language=SV\n");
        }

        QProcess kavel;
        kavel.setProcessEnvironment(environment);
        kavel.setWorkingDirectory(home.path());
        kavel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        kavel.start(QStringLiteral(KAVEL_EXECUTABLE), {});
        QVERIFY(kavel.waitForStarted());
        const auto stop = qScopeGuard([&kavel] {
            kavel.terminate();
            if (!kavel.waitForFinished(kWaitMs)) {
                kavel.kill();
                kavel.waitForFinished();
            }
        });

        QRect tray;
        QTRY_VERIFY_WITH_TIMEOUT((tray = trayGeometry()).width() >= 16, kWaitMs);
        AtspiDriver app(kavel.processId());
        // Signed out, Kavel asks for an account as it starts; that window would take the menu's focus.
        QTRY_VERIFY_WITH_TIMEOUT(app.shows(u"Kavel Account"_s), kWaitMs);
        QVERIFY(TargetApp::xdotool(
            { u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Kavel Account$"_s, u"windowactivate"_s, u"--sync"_s }));
        QVERIFY(TargetApp::xdotool({ u"key"_s, u"alt+F4"_s }));
        QTRY_VERIFY_WITH_TIMEOUT(!app.shows(u"Kavel Account"_s), kWaitMs);
        FocusWatch focus;
        const QString german = languageItem(Language::german);
        const QString swedish = languageItem(Language::swedish);

        // "Preferences..." opens the window with the stored pair.
        QVERIFY(openMenu(focus, tray));
        QVERIFY2(focus.moveTo(u"Preferences..."_s), qPrintable(focus.name()));
        QVERIFY(TargetApp::xdotool({ u"key"_s, u"Return"_s }));
        QTRY_VERIFY_WITH_TIMEOUT(app.shows(pickerEntry(Language::swedish)), kWaitMs);
        QVERIFY(app.shows(pickerEntry(Language::english)));
        QVERIFY(closeSettings(app));

        // Target Language > Deutsch.
        QVERIFY(openMenu(focus, tray));
        QVERIFY(focus.moveTo(u"Target Language"_s));
        QVERIFY(focus.press(u"Right"_s));
        QVERIFY(focus.moveTo(german));
        QVERIFY(!focus.isChecked());
        QVERIFY(TargetApp::xdotool({ u"key"_s, u"Return"_s }));
        QTRY_COMPARE_WITH_TIMEOUT(storedTarget(home), u"DE"_s, kWaitMs);

        // Checked there when the menu opens again, and Svenska no longer.
        QVERIFY(openMenu(focus, tray));
        QVERIFY(focus.moveTo(u"Target Language"_s));
        QVERIFY(focus.press(u"Right"_s));
        QVERIFY(focus.moveTo(swedish));
        QVERIFY(!focus.isChecked());
        QVERIFY(focus.moveTo(german));
        QVERIFY(focus.isChecked());
        QVERIFY(TargetApp::xdotool({ u"key"_s, u"Escape"_s, u"Escape"_s }));

        // And in the General tab of the settings window opened again.
        QVERIFY(openMenu(focus, tray));
        QVERIFY2(focus.moveTo(u"Preferences..."_s), qPrintable(focus.name()));
        QVERIFY(TargetApp::xdotool({ u"key"_s, u"Return"_s }));
        QTRY_VERIFY_WITH_TIMEOUT(app.shows(pickerEntry(Language::german)), kWaitMs);
        QVERIFY(app.shows(pickerEntry(Language::english)));
        QVERIFY(closeSettings(app));

        // Starting Kavel again opens the running one's settings window.
        QProcess second;
        second.setProcessEnvironment(environment);
        second.setWorkingDirectory(home.path());
        second.start(QStringLiteral(KAVEL_EXECUTABLE), {});
        QVERIFY(second.waitForFinished(kWaitMs));
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(app.shows(u"Kavel Settings"_s), kWaitMs);
    }

private:
    // Clicks the tray item and waits for the menu: its first enabled item takes the focus on Down.
    // A window Kavel opens while it starts (the sign-in window) may close the menu at once: try again.
    static bool openMenu(FocusWatch &focus, const QRect &tray)
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (!clickAt(tray.center())) {
                return false;
            }
            QTest::qWait(300);
            // "Verify" and "Translate" come first.
            for (int item = 0; item < 3 && focus.press(u"Down"_s); ++item) {
                if (focus.name() == u"Source Language"_s) {
                    return true;
                }
            }
            TargetApp::xdotool({ u"key"_s, u"Escape"_s });
            QTest::qWait(500);
        }
        return false;
    }

    // Ctrl+W in the settings window closes it.
    static bool closeSettings(AtspiDriver &app)
    {
        return TargetApp::xdotool({ u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Kavel Settings$"_s,
                                    u"windowactivate"_s, u"--sync"_s })
            && TargetApp::xdotool({ u"key"_s, u"ctrl+w"_s })
            && QTest::qWaitFor([&app] { return !app.shows(u"Kavel Settings"_s); }, kWaitMs);
    }

    static QString storedTarget(const QTemporaryDir &home)
    {
        QFile preferences(home.filePath(u"config/kavel/kavel.conf"_s));
        if (!preferences.open(QIODevice::ReadOnly)) {
            return {};
        }
        for (const QByteArray &line : preferences.readAll().split('\n')) {
            if (line.startsWith("kavel_target_language=")) {
                return QString::fromUtf8(line.mid(int(qstrlen("kavel_target_language="))));
            }
        }
        return {};
    }
};

KAVEL_PLATFORM_TEST_MAIN(TestTrayMenuEndToEnd)
#include "tst_traymenu_e2e.moc"
