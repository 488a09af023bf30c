/*
 * Checks ClipboardMonitor against a fake clipboard, a fake workspace that can sleep and wake, and
 * a fake scheduler whose clock moves only when a test advances it. Each doubleCopyDetected
 * notification adds its text to m_detected. init builds the scheduler, workspace and notification
 * center fresh for every test. makeMonitor then builds a clipboard, in announcing or polled mode,
 * and a monitor over all four. Tests start the monitor, feed writes through run and compare the
 * collected texts, and the table-driven cases run once in each mode.
 */
#include "core/clipboard/ClipboardMonitor.h"
#include "core/app/NotificationCenter.h"
#include "core/app/NotificationNames.h"

#include "FakeClipboard.h"
#include "FakeScheduler.h"
#include "FakeWorkspace.h"

#include <QtTest>

using namespace kavel;
using namespace kavel::testing;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One write to the clipboard after waiting; no text stands for an image.
struct Copy
{
    // How far the fake clock moves before this write, counted from the previous write rather than
    // from the start.
    int afterMs;
    std::optional<QString> text;
};

// An empty optional: writing it passes no text, which the cases below use as an image.
const std::optional<QString> kImage;

} // namespace

// Registers Copy with the meta-type system so QTest can hold QList<Copy> in a data column.
Q_DECLARE_METATYPE(Copy)

class ClipboardMonitorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void copySequences_data();
    void copySequences();
    void textBeforeStartNeverCounts_data();
    void textBeforeStartNeverCounts();
    void stopForgetsThePendingCopy_data();
    void stopForgetsThePendingCopy();
    void sleepPausesAndWakeTakesAFreshBaseline_data();
    void sleepPausesAndWakeTakesAFreshBaseline();
    void sleepWhileStoppedDoesNotStartOnWake();
    void anAnnouncingClipboardNeverWakesAnIdleMonitor();
    void aSilentClipboardIsPolledTwiceASecond();

private:
    void addModeColumn();
    void makeMonitor(bool announces);
    void run(const QList<Copy> &copies);

    std::unique_ptr<FakeScheduler> m_scheduler;
    std::unique_ptr<FakeWorkspace> m_workspace;
    std::unique_ptr<FakeClipboard> m_clipboard;
    std::unique_ptr<NotificationCenter> m_notifications;
    std::unique_ptr<ClipboardMonitor> m_monitor;
    // Texts of the detections, in the order they were posted.
    QStringList m_detected;
};

void ClipboardMonitorTest::init()
{
    // The old monitor was built over the old scheduler, workspace, clipboard and notification
    // center, so it is dropped before they are replaced.
    m_monitor.reset();
    m_detected.clear();
    m_scheduler = std::make_unique<FakeScheduler>();
    m_workspace = std::make_unique<FakeWorkspace>();
    m_notifications = std::make_unique<NotificationCenter>();
    // Besides collecting the text, the observer checks that the monitor is the sender and that the
    // notification carries exactly one key, text.
    m_notifications->addObserver(NotificationNames::doubleCopyDetected, this, [this](const Notification &posted) {
        QCOMPARE(posted.sender.data(), m_monitor.get());
        QCOMPARE(posted.userInfo.keys(), QStringList({ u"text"_s }));
        m_detected.append(posted.userInfo.value(u"text"_s).toString());
    });
}

void ClipboardMonitorTest::makeMonitor(bool announces)
{
    m_clipboard = std::make_unique<FakeClipboard>(announces);
    m_monitor = std::make_unique<ClipboardMonitor>(*m_clipboard, *m_workspace, *m_scheduler, *m_notifications);
}

void ClipboardMonitorTest::run(const QList<Copy> &copies)
{
    for (const Copy &copy : copies) {
        // The clock moves first, so every tick due before this write fires and sees only the
        // earlier writes.
        m_scheduler->advance(std::chrono::milliseconds(copy.afterMs));
        m_clipboard->setText(copy.text);
    }
    // One more second after the last write lets the tick that looks at it fire before the results
    // are compared.
    m_scheduler->advance(1s);
}

// Every behaviour holds alike for a clipboard that announces changes and one that must be polled.
void ClipboardMonitorTest::addModeColumn()
{
    QTest::addColumn<bool>("announces");
}

void ClipboardMonitorTest::copySequences_data()
{
    addModeColumn();
    QTest::addColumn<QList<Copy>>("copies");
    QTest::addColumn<QStringList>("detected");

    const QString hello = u"hello"_s;
    // Each case pairs copies to replay with the texts expected to be detected. In "twice 11 s
    // apart, then again" the first two copies are too far apart, but the third comes 3 s after the
    // second and pairs with it, so one hello is expected. "four copies" expects two, so a copy
    // that completes a pair does not also start the next one.
    const struct
    {
        const char *name;
        QList<Copy> copies;
        QStringList detected;
    } cases[] = {
        { "twice 3 s apart", { { 100, hello }, { 3000, hello } }, { hello } },
        { "twice 11 s apart, then again", { { 100, hello }, { 11000, hello }, { 3000, hello } }, { hello } },
        { "twice exactly 10 s apart", { { 100, hello }, { 10000, hello } }, { hello } },
        { "twice 10.5 s apart", { { 100, hello }, { 10500, hello } }, {} },
        { "trimmed repeat", { { 100, u" hello\n"_s }, { 1000, hello } }, { hello } },
        { "case differs", { { 100, u"Hello"_s }, { 1000, hello } }, {} },
        { "one letter twice", { { 100, u"a"_s }, { 1000, u"a"_s } }, {} },
        { "one letter in between", { { 100, hello }, { 1000, u"a"_s }, { 1000, hello } }, { hello } },
        { "one emoji is one character", { { 100, u"👍🏽"_s }, { 1000, u"👍🏽"_s } }, {} },
        { "another text in between", { { 100, hello }, { 1000, u"world"_s }, { 1000, hello } }, {} },
        { "an image in between", { { 100, hello }, { 1000, kImage }, { 1000, hello } }, { hello } },
        { "only blanks", { { 100, u" \n"_s }, { 1000, u" \n"_s } }, {} },
        { "three copies", { { 100, hello }, { 1000, hello }, { 1000, hello } }, { hello } },
        { "four copies", { { 100, hello }, { 1000, hello }, { 1000, hello }, { 1000, hello } }, { hello, hello } },
        { "writes between two ticks are one change", { { 100, hello }, { 100, hello } }, {} },
        { "the text present at the tick counts",
          { { 100, hello }, { 100, u"world"_s }, { 1000, u"world"_s } },
          { u"world"_s } },
        { "a write on a tick is seen at the next", { { 500, hello }, { 500, hello } }, { hello } },
    };
    // Every case is added twice, announcing then polled, with the mode leading the row name.
    for (const bool announces : { true, false }) {
        for (const auto &c : cases) {
            QTest::addRow("%s, %s", announces ? "announcing" : "polled", c.name) << announces << c.copies << c.detected;
        }
    }
}

void ClipboardMonitorTest::copySequences()
{
    QFETCH(bool, announces);
    QFETCH(QList<Copy>, copies);
    QFETCH(QStringList, detected);
    makeMonitor(announces);
    m_monitor->startMonitoring();
    run(copies);
    QCOMPARE(m_detected, detected);
}

void ClipboardMonitorTest::textBeforeStartNeverCounts_data()
{
    addModeColumn();
    QTest::newRow("announcing") << true;
    QTest::newRow("polled") << false;
}

void ClipboardMonitorTest::textBeforeStartNeverCounts()
{
    QFETCH(bool, announces);
    makeMonitor(announces);
    // Written before startMonitoring, this text is what the monitor finds at start, so the one
    // later copy is the first it counts and no pair forms.
    m_clipboard->setText(u"hello"_s);
    m_monitor->startMonitoring();
    run({ { 1000, u"hello"_s } });
    QCOMPARE(m_detected, QStringList());
}

void ClipboardMonitorTest::stopForgetsThePendingCopy_data()
{
    textBeforeStartNeverCounts_data();
}

void ClipboardMonitorTest::stopForgetsThePendingCopy()
{
    QFETCH(bool, announces);
    makeMonitor(announces);
    m_monitor->startMonitoring();
    run({ { 100, u"hello"_s } });
    // Stopping must leave nothing on the scheduler and drop the hello seen earlier, so neither the
    // copy made while stopped nor the one after restarting completes a pair.
    m_monitor->stopMonitoring();
    QVERIFY(!m_monitor->isMonitoring());
    QCOMPARE(m_scheduler->pendingCount(), 0);
    run({ { 100, u"hello"_s } });
    m_monitor->startMonitoring();
    run({ { 100, u"hello"_s } });
    QCOMPARE(m_detected, QStringList());
}

void ClipboardMonitorTest::sleepPausesAndWakeTakesAFreshBaseline_data()
{
    textBeforeStartNeverCounts_data();
}

void ClipboardMonitorTest::sleepPausesAndWakeTakesAFreshBaseline()
{
    QFETCH(bool, announces);
    makeMonitor(announces);
    m_monitor->startMonitoring();
    run({ { 100, u"hello"_s } });

    // A copy just before sleep is not looked at before the pause.
    m_clipboard->setText(u"world"_s);
    // Sleep pauses monitoring and clears the scheduler even though a write is still waiting to be
    // looked at.
    m_workspace->simulateSleep();
    QVERIFY(!m_monitor->isMonitoring());
    QCOMPARE(m_scheduler->pendingCount(), 0);
    m_clipboard->setText(u"world"_s);
    m_scheduler->advance(2s);

    // Waking restarts monitoring because it was running when sleep came.
    m_workspace->simulateWake();
    QVERIFY(m_monitor->isMonitoring());
    // The pending copy of hello survived the sleep; the world copies were before the new baseline.
    run({ { 1000, u"hello"_s }, { 1000, u"world"_s } });
    QCOMPARE(m_detected, QStringList({ u"hello"_s }));
}

void ClipboardMonitorTest::sleepWhileStoppedDoesNotStartOnWake()
{
    makeMonitor(false);
    // The monitor was never started, so waking must leave it stopped with nothing scheduled.
    m_workspace->simulateSleep();
    m_workspace->simulateWake();
    QVERIFY(!m_monitor->isMonitoring());
    QCOMPARE(m_scheduler->pendingCount(), 0);
}

void ClipboardMonitorTest::anAnnouncingClipboardNeverWakesAnIdleMonitor()
{
    makeMonitor(true);
    m_monitor->startMonitoring();
    // A second start changes nothing, and with an announcing clipboard starting schedules no tick
    // at all.
    m_monitor->startMonitoring();
    QCOMPARE(m_scheduler->pendingCount(), 0);
    m_clipboard->setText(u"hello"_s);
    // Two announced writes in a row leave a single tick pending.
    m_clipboard->setText(u"hello again"_s);
    QCOMPARE(m_scheduler->pendingCount(), 1);
    // Once that tick has run nothing is scheduled again, even an hour later, until the clipboard
    // announces another change.
    m_scheduler->advance(500ms);
    QCOMPARE(m_scheduler->pendingCount(), 0);
    m_scheduler->advance(1h);
    QCOMPARE(m_scheduler->pendingCount(), 0);
}

void ClipboardMonitorTest::aSilentClipboardIsPolledTwiceASecond()
{
    makeMonitor(false);
    m_monitor->startMonitoring();
    // With a polled clipboard one tick is pending after start, and a repeated start does not add a
    // second.
    m_monitor->startMonitoring();
    QCOMPARE(m_scheduler->pendingCount(), 1);
    m_clipboard->setText(u"hello"_s);
    m_scheduler->advance(499ms);
    m_clipboard->setText(u"hello"_s);
    // Writes at 0 and 499 ms both fall before the first tick at 500 ms.
    m_scheduler->advance(1ms);
    // Both writes fell before the first tick: one change, nothing detected yet.
    QCOMPARE(m_detected, QStringList());
    m_clipboard->setText(u"hello"_s);
    // The write at 500 ms is seen at the 1000 ms tick as a second change with the same text, so
    // hello is detected.
    m_scheduler->advance(500ms);
    QCOMPARE(m_detected, QStringList({ u"hello"_s }));
    // Polling goes on after a detection, with exactly one tick pending again.
    QCOMPARE(m_scheduler->pendingCount(), 1);
}

QTEST_GUILESS_MAIN(ClipboardMonitorTest)
#include "ClipboardMonitorTest.moc"
