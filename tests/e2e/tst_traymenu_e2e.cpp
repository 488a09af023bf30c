// The real application in the headless desktop session: its tray item opens the menu, a language
// chosen there is checked there and shows in the settings window, and "Preferences..." opens it.
// Menus and windows are found through the accessibility bus; clicks go through xdotool.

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
    QRect extents() const
    {
        AtspiComponent *component = atspi_accessible_get_component_iface(m_accessible);
        if (!component) {
            return {};
        }
        AtspiRect *rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
        g_object_unref(component);
        if (!rect) {
            return {};
        }
        const QRect result(rect->x, rect->y, rect->width, rect->height);
        g_free(rect);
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

        // The settings window starts with the stored pair.
        Node targetPicker = openPreferences(app, tray);
        QVERIFY(targetPicker);
        QVERIFY2(pickerText(targetPicker).contains(Language(Language::swedish).displayName()),
                 qPrintable(pickerText(targetPicker)));
        closeWindowOf(app);

        // Target Language > Deutsch in the menu.
        Node menu = openMenu(app, tray);
        QVERIFY(menu);
        Node german = openSubmenuItem(app, u"Target Language"_s, languageItem(Language::german));
        QVERIFY(german);
        QVERIFY(clickAt(german.extents().center()));
        QTRY_COMPARE_WITH_TIMEOUT(storedTarget(home), u"DE"_s, kWaitMs);

        // Checked there when the menu opens again.
        menu = openMenu(app, tray);
        german = openSubmenuItem(app, u"Target Language"_s, languageItem(Language::german));
        QVERIFY(german);
        QTRY_VERIFY_WITH_TIMEOUT(german.has(ATSPI_STATE_CHECKED), kWaitMs);
        Node swedish = openSubmenuItem(app, u"Target Language"_s, languageItem(Language::swedish));
        QVERIFY(!swedish.has(ATSPI_STATE_CHECKED));
        TargetApp::xdotool({ u"key"_s, u"Escape"_s, u"Escape"_s });

        // And in the General tab of the settings window opened again.
        targetPicker = openPreferences(app, tray);
        QVERIFY(targetPicker);
        QVERIFY2(pickerText(targetPicker).contains(Language(Language::german).displayName()),
                 qPrintable(pickerText(targetPicker)));
        closeWindowOf(app);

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

    static Node showingNamed(const Node &root, const QString &name, AtspiRole role)
    {
        return root.find([&](const Node &node) {
            return node.role() == role && node.name() == name && node.has(ATSPI_STATE_SHOWING);
        });
    }

    // Clicks the tray item and returns the open menu's "Preferences..." item.
    static Node openMenu(const Node &app, const QRect &tray)
    {
        if (!clickAt(tray.center())) {
            return Node();
        }
        Node item;
        QTest::qWaitFor([&] { return bool(item = showingNamed(app, u"Preferences..."_s, ATSPI_ROLE_MENU_ITEM)); },
                        kWaitMs);
        return item;
    }

    // Hovers the submenu's entry in the open menu and returns its item called `itemName`.
    static Node openSubmenuItem(const Node &app, const QString &submenu, const QString &itemName)
    {
        Node entry
            = app.find([&](const Node &node) { return node.name() == submenu && node.has(ATSPI_STATE_SHOWING); });
        if (!entry || !clickAt(entry.extents().center())) {
            return Node();
        }
        Node item;
        QTest::qWaitFor([&] { return bool(item = showingNamed(app, itemName, ATSPI_ROLE_CHECK_MENU_ITEM)); }, kWaitMs);
        if (!item) {
            QTest::qWaitFor([&] { return bool(item = showingNamed(app, itemName, ATSPI_ROLE_MENU_ITEM)); }, 2000);
        }
        return item;
    }

    // Opens the settings window from the menu and returns its target language picker.
    static Node openPreferences(const Node &app, const QRect &tray)
    {
        Node preferences = openMenu(app, tray);
        if (!preferences || !clickAt(preferences.extents().center())) {
            return Node();
        }
        Node picker;
        QTest::qWaitFor(
            [&] {
                return bool(picker = app.find([](const Node &node) {
                    return node.role() == ATSPI_ROLE_COMBO_BOX && node.has(ATSPI_STATE_SHOWING)
                        && node.name().contains(u"Target Language"_s);
                }));
            },
            kWaitMs);
        return picker;
    }

    // The text a picker shows: its own name, or its selected entry's.
    static QString pickerText(const Node &picker)
    {
        QStringList texts { picker.name() };
        picker.find(
            [&texts](const Node &node) {
                if (node.has(ATSPI_STATE_SELECTED) || node.role() == ATSPI_ROLE_TEXT) {
                    texts.append(node.name());
                }
                return false;
            },
            3);
        return texts.join(u" | "_s);
    }

    static Node settingsFrame(const Node &app)
    {
        return app.find(
            [](const Node &node) {
                return (node.role() == ATSPI_ROLE_FRAME || node.role() == ATSPI_ROLE_WINDOW)
                    && node.name() == u"Kavel Settings"_s && node.has(ATSPI_STATE_SHOWING);
            },
            1);
    }

    static void closeWindowOf(const Node &app)
    {
        if (Node frame = settingsFrame(app)) {
            TargetApp::xdotool({ u"search"_s, u"--name"_s, u"^Kavel Settings$"_s, u"windowactivate"_s, u"--sync"_s,
                                 u"key"_s, u"ctrl+w"_s });
            QTest::qWaitFor([&] { return !frame.has(ATSPI_STATE_SHOWING); }, kWaitMs);
        }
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
