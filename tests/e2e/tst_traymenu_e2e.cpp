// The real application in the headless desktop session: its tray item opens the menu, a language
// chosen there is checked there and shows in the settings window, and "Preferences..." opens it.
// Clicks and keys go through xdotool. Popup menus are not in an application's accessibility tree,
// so the menu is followed by the focus events of its items; windows are read from the tree.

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

// One node of another application's accessibility tree; owns its reference.
class Node
{
public:
    explicit Node(AtspiAccessible *accessible = nullptr)
        : m_accessible(accessible)
    { }
    Node(const Node &other)
        : m_accessible(other.m_accessible ? static_cast<AtspiAccessible *>(g_object_ref(other.m_accessible)) : nullptr)
    { }
    Node &operator=(Node other)
    {
        std::swap(m_accessible, other.m_accessible);
        return *this;
    }
    ~Node()
    {
        if (m_accessible) {
            g_object_unref(m_accessible);
        }
    }

    explicit operator bool() const { return m_accessible != nullptr; }
    QString name() const { return take(atspi_accessible_get_name(m_accessible, nullptr)); }
    AtspiRole role() const { return atspi_accessible_get_role(m_accessible, nullptr); }
    bool has(AtspiStateType state) const
    {
        AtspiStateSet *states = atspi_accessible_get_state_set(m_accessible);
        const bool result = states && atspi_state_set_contains(states, state);
        if (states) {
            g_object_unref(states);
        }
        return result;
    }
    int childCount() const { return atspi_accessible_get_child_count(m_accessible, nullptr); }
    Node child(int index) const { return Node(atspi_accessible_get_child_at_index(m_accessible, index, nullptr)); }
    int processId() const { return int(atspi_accessible_get_process_id(m_accessible, nullptr)); }

    // The first node below this one, depth first, that `matches`.
    Node find(const std::function<bool(const Node &)> &matches, int depth = 14) const
    {
        const int count = depth > 0 ? childCount() : 0;
        for (int i = 0; i < count; ++i) {
            Node node = child(i);
            if (!node) {
                continue;
            }
            if (matches(node)) {
                return node;
            }
            if (Node found = node.find(matches, depth - 1)) {
                return found;
            }
        }
        return Node();
    }

private:
    static QString take(gchar *text)
    {
        const QString result = QString::fromUtf8(text);
        g_free(text);
        return result;
    }

    AtspiAccessible *m_accessible;
};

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
        const Node node(static_cast<AtspiAccessible *>(g_object_ref(event->source)));
        watch->m_name = node.name();
        watch->m_checked = node.has(ATSPI_STATE_CHECKED);
        ++watch->m_events;
    }

    AtspiEventListener *m_listener;
    QString m_name;
    bool m_checked = false;
    int m_events = 0;
};

bool clickAt(const QPoint &point, int button = 1)
{
    return TargetApp::xdotool({ u"mousemove"_s, QString::number(point.x()), QString::number(point.y()), u"click"_s,
                                QString::number(button) });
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
        atspi_init();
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
        Node app;
        QTRY_VERIFY_WITH_TIMEOUT(app = application(kavel.processId()), kWaitMs);
        FocusWatch focus;
        const QString german = languageItem(Language::german);
        const QString swedish = languageItem(Language::swedish);

        // "Preferences..." opens the window with the stored pair.
        QVERIFY(openMenu(focus, tray));
        QVERIFY(focus.moveTo(u"Preferences..."_s));
        QVERIFY(TargetApp::xdotool({ u"key"_s, u"Return"_s }));
        QTRY_COMPARE_WITH_TIMEOUT(
            pickers(app), QStringList({ pickerEntry(Language::english), pickerEntry(Language::swedish) }), kWaitMs);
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
        QVERIFY(focus.moveTo(u"Preferences..."_s));
        QVERIFY(TargetApp::xdotool({ u"key"_s, u"Return"_s }));
        QTRY_COMPARE_WITH_TIMEOUT(
            pickers(app), QStringList({ pickerEntry(Language::english), pickerEntry(Language::german) }), kWaitMs);
        QVERIFY(closeSettings(app));

        // Starting Kavel again opens the running one's settings window.
        QProcess second;
        second.setProcessEnvironment(environment);
        second.setWorkingDirectory(home.path());
        second.start(QStringLiteral(KAVEL_EXECUTABLE), {});
        QVERIFY(second.waitForFinished(kWaitMs));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(QTest::qWaitFor([&app] { return bool(settingsFrame(app)); }, kWaitMs));
    }

private:
    static Node application(qint64 pid)
    {
        Node desktop(atspi_get_desktop(0));
        for (int i = 0; i < desktop.childCount(); ++i) {
            Node app = desktop.child(i);
            if (app && app.processId() == pid) {
                return app;
            }
        }
        return Node();
    }

    // Clicks the tray item and waits for the menu: its first enabled item takes the focus on Down.
    static bool openMenu(FocusWatch &focus, const QRect &tray)
    {
        if (!clickAt(tray.center())) {
            return false;
        }
        QTest::qWait(300);
        return focus.press(u"Down"_s);
    }

    // The names of the General tab's language pickers on screen, which are their current entries.
    static QStringList pickers(const Node &app)
    {
        QStringList names;
        app.find([&names](const Node &node) {
            if (node.role() == ATSPI_ROLE_COMBO_BOX && node.has(ATSPI_STATE_SHOWING)) {
                names.append(node.name());
            }
            return false;
        });
        return names;
    }

    static Node settingsFrame(const Node &app)
    {
        return app.find(
            [](const Node &node) { return node.name() == u"Kavel Settings"_s && node.has(ATSPI_STATE_SHOWING); }, 1);
    }

    // Ctrl+W in the settings window closes it.
    static bool closeSettings(const Node &app)
    {
        return TargetApp::xdotool({ u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Kavel Settings$"_s,
                                    u"windowactivate"_s, u"--sync"_s })
            && TargetApp::xdotool({ u"key"_s, u"ctrl+w"_s })
            && QTest::qWaitFor([&app] { return !settingsFrame(app); }, kWaitMs);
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
