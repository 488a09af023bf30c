#include "TargetApp.h"

#include "RecordingLogSink.h"
#include "core/app/Logger.h"
#include "core/hotkey/HotkeyConfig.h"
#include "platform/linux/PhysicalKeyTable.h"
#include "platform/linux/X11KeyEventSource.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <ctime>

using namespace kavel;
using namespace kavel::testing;

namespace {

double monotonicSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool xdotoolKey(const QString &action, const QString &keys)
{
    return TargetApp::xdotool({ action, keys });
}

} // namespace

class TestX11KeyEvents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void tableMapsPhysicalKeys_data();
    void tableMapsPhysicalKeys();
    void globalMonitorSeesKeysTheTargetStillReceives_data();
    void globalMonitorSeesKeysTheTargetStillReceives();
    void heldKeyRepeats();
    void removedMonitorHearsNothing();
    void localMonitorMapsAndMaySwallow_data();
    void localMonitorMapsAndMaySwallow();

private:
    RecordingLogSink m_log;
    Logger m_logger { m_log, nullptr };
    std::unique_ptr<X11KeyEventSource> m_source;
    std::unique_ptr<TargetApp> m_target;
    QList<KeyEvent> m_events;
    std::optional<KeyMonitorToken> m_token;
};

void TestX11KeyEvents::initTestCase()
{
    m_source = std::make_unique<X11KeyEventSource>(m_logger);
    if (!hasDesktopSession()) {
        QVERIFY(!m_source->isGlobalAvailable());
        QVERIFY(!m_source->addGlobalMonitor([](const KeyEvent &) {}));
        QCOMPARE(m_log.lines(), QStringList { QStringLiteral("[X11KeyEventSource] Unavailable: no X display") });
        return;
    }
    QVERIFY(m_source->isGlobalAvailable());
    m_token = m_source->addGlobalMonitor([this](const KeyEvent &event) { m_events.append(event); });
    QVERIFY(m_token);
    m_target = std::make_unique<TargetApp>();
    QVERIFY(m_target->start());
    QVERIFY(m_target->command(QStringLiteral("focus lineEdit")));
}

void TestX11KeyEvents::tableMapsPhysicalKeys_data()
{
    QTest::addColumn<quint32>("x11Keycode");
    QTest::addColumn<int>("virtualKeyCode");
    QTest::addColumn<quint64>("modifier");
    QTest::newRow("A") << 38u << 0x00 << quint64(0);
    QTest::newRow("D") << 40u << 0x02 << quint64(0);
    QTest::newRow("Q") << 24u << 0x0C << quint64(0);
    QTest::newRow("1") << 10u << 0x12 << quint64(0);
    QTest::newRow("Tab") << 23u << 0x30 << quint64(0);
    QTest::newRow("left arrow") << 113u << 0x7B << quint64(0);
    QTest::newRow("left Ctrl is Command") << 37u << 0x37 << ModifierFlag::command;
    QTest::newRow("right Ctrl is Command") << 105u << 0x36 << ModifierFlag::command;
    QTest::newRow("Super is Control") << 133u << 0x3B << ModifierFlag::control;
    QTest::newRow("Alt is Option") << 64u << 0x3A << ModifierFlag::option;
    QTest::newRow("Shift") << 50u << 0x38 << ModifierFlag::shift;
}

void TestX11KeyEvents::tableMapsPhysicalKeys()
{
    QFETCH(quint32, x11Keycode);
    QFETCH(int, virtualKeyCode);
    QFETCH(quint64, modifier);
    QCOMPARE(PhysicalKeyTable::virtualKeyCode(x11Keycode), std::optional<quint16>(virtualKeyCode));
    QCOMPARE(PhysicalKeyTable::x11Keycode(quint16(virtualKeyCode)), std::optional<quint32>(x11Keycode));
    QCOMPARE(PhysicalKeyTable::modifierFlag(x11Keycode), modifier);
    QCOMPARE(PhysicalKeyTable::virtualKeyCode(0), std::nullopt);
}

void TestX11KeyEvents::globalMonitorSeesKeysTheTargetStillReceives_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<quint64>("modifiers");
    QTest::addColumn<QString>("typed");
    QTest::newRow("plain d") << QStringLiteral("d") << 0x02 << quint64(0) << QStringLiteral("d");
    QTest::newRow("shift+d") << QStringLiteral("shift+d") << 0x02 << ModifierFlag::shift << QStringLiteral("D");
    QTest::newRow("ctrl+alt+d") << QStringLiteral("ctrl+alt+d") << 0x02
                                << (ModifierFlag::command | ModifierFlag::option) << QString();
    QTest::newRow("ctrl+shift+k") << QStringLiteral("ctrl+shift+k") << 0x28
                                  << (ModifierFlag::command | ModifierFlag::shift) << QString();
    QTest::newRow("super+1") << QStringLiteral("super+1") << 0x12 << ModifierFlag::control << QString();
}

void TestX11KeyEvents::globalMonitorSeesKeysTheTargetStillReceives()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    QFETCH(QString, keys);
    QFETCH(int, keyCode);
    QFETCH(quint64, modifiers);
    QFETCH(QString, typed);
    QVERIFY(m_target->command(QStringLiteral("set lineEdit ")));
    m_events.clear();
    const double before = monotonicSeconds();
    QVERIFY(xdotoolKey(QStringLiteral("key"), keys));
    QTRY_COMPARE(m_events.size(), 1);
    QCOMPARE(m_events.first().keyCode, keyCode);
    QCOMPARE(m_events.first().modifierFlags, modifiers);
    QVERIFY(!m_events.first().isARepeat);
    QVERIFY(m_events.first().timestamp >= before - 0.5 && m_events.first().timestamp <= monotonicSeconds() + 0.5);
    if (!typed.isEmpty()) {
        QVERIFY(m_target->waitForLine(QStringLiteral("text lineEdit ") + typed));
    }
}

void TestX11KeyEvents::heldKeyRepeats()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    m_events.clear();
    QVERIFY(xdotoolKey(QStringLiteral("keydown"), QStringLiteral("d")));
    QVERIFY(xdotoolKey(QStringLiteral("keydown"), QStringLiteral("d")));
    QVERIFY(xdotoolKey(QStringLiteral("keyup"), QStringLiteral("d")));
    QVERIFY(xdotoolKey(QStringLiteral("key"), QStringLiteral("d")));
    QTRY_COMPARE(m_events.size(), 3);
    QCOMPARE(m_events.at(0).isARepeat, false);
    QCOMPARE(m_events.at(1).isARepeat, true);
    QCOMPARE(m_events.at(2).isARepeat, false);
    QVERIFY(m_events.at(1).timestamp >= m_events.at(0).timestamp);
}

void TestX11KeyEvents::removedMonitorHearsNothing()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    int later = 0;
    const auto second = m_source->addGlobalMonitor([&later](const KeyEvent &) { ++later; });
    QVERIFY(second);
    m_source->removeMonitor(*m_token);
    m_events.clear();
    QVERIFY(xdotoolKey(QStringLiteral("key"), QStringLiteral("d")));
    QTRY_COMPARE(later, 1);
    QVERIFY(m_events.isEmpty());
    m_source->removeMonitor(*second);
    m_token = m_source->addGlobalMonitor([this](const KeyEvent &event) { m_events.append(event); });
}

void TestX11KeyEvents::localMonitorMapsAndMaySwallow_data()
{
    QTest::addColumn<bool>("swallow");
    QTest::newRow("passes") << false;
    QTest::newRow("swallows") << true;
}

void TestX11KeyEvents::localMonitorMapsAndMaySwallow()
{
    QFETCH(bool, swallow);
    QLineEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.activateWindow();
    edit.setFocus();

    QList<KeyEvent> seen;
    const KeyMonitorToken token = m_source->addLocalMonitor([&](const KeyEvent &event) {
        seen.append(event);
        return swallow;
    });
    // X keycode 40 is the key labelled D.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier, 40, 0, 0, QStringLiteral("d"));
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, 40, 0, 0, QStringLiteral("d"));
    QCoreApplication::sendEvent(edit.windowHandle(), &press);
    QCoreApplication::sendEvent(edit.windowHandle(), &plain);
    m_source->removeMonitor(token);

    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0).keyCode, 0x02);
    QCOMPARE(seen.at(0).modifierFlags, ModifierFlag::command | ModifierFlag::option);
    QCOMPARE(seen.at(1).modifierFlags, quint64(0));
    // Ctrl+Alt types like AltGr in a line edit, so both keys arrive as text when passed on.
    QCOMPARE(edit.text(), swallow ? QString() : QStringLiteral("dd"));

    // Once removed, nothing is watched or swallowed.
    QCoreApplication::sendEvent(edit.windowHandle(), &plain);
    QCOMPARE(seen.size(), 2);
}

KAVEL_PLATFORM_TEST_MAIN(TestX11KeyEvents)
#include "tst_x11keyevents.moc"
