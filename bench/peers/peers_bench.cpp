// Starts each program in turn in the running X session and measures what a user pays for it:
// the time from launch to its tray icon being mapped, the proportional set size of its process tree
// after it settles, and the CPU time and context switches of that tree while idle. Prints one table
// with min/median/max per program and the first program's median as a ratio of each other's.
//
// usage: kavel_peers_bench [--runs N] [--settle S] [--idle S] [--triggers N] [--trigger NAME=KEYS]...
//                          NAME=COMMAND [NAME=COMMAND...]
// A NAME=COMMAND may carry a second command after " ++ " that opens every window of the program; the
// tree's size is then measured once more after it.
// --trigger gives the keys that make a program show its popup over a line of text in the target
// application (the first argument of --target): "ctrl+d", or "select ctrl+c ctrl+c" to select the last
// word first. The keys go through XTest; the time runs from the last key press to the popup window
// being mapped and to its first drawing (XDamage). The first trigger after launch is counted apart,
// then --triggers warm ones follow, each hidden again with Escape. A program with --hung-trigger
// is also triggered once per run while the target does not answer its accessibility calls.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include "TargetApp.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp, so each program inherits this process's environment, display included.
extern char **environ;

using kavel::testing::TargetApp;
using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

struct Program
{
    QString name;
    QStringList command;
    // Empty when the NAME=COMMAND argument has no " ++ " part.
    QStringList openWindows;
    // Empty when the program has no popup to trigger.
    QStringList triggerKeys;
    // Set when the program's --trigger keys begin with "select", a word that is then removed from
    // triggerKeys.
    bool selectFirst = false;
    bool hungTrigger = false;
};

using Milliseconds = std::chrono::duration<double, std::milli>;

// Both times are in milliseconds from the last key press of the trigger.
struct PopupTimes
{
    double mapped = 0;
    double painted = 0;
};

// Every process whose ancestry leads to root, root included.
QList<pid_t> processTree(pid_t root)
{
    // Parent-to-child pairs are read from every /proc/<pid>/stat. The command name in parentheses
    // may hold spaces, so parsing starts two characters past the last ')'. After it, field 0 is
    // the state and field 1 the parent pid. For example, "1234 (my app) S 1200 …" records 1234 as
    // a child of 1200.
    QMultiMap<pid_t, pid_t> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid) {
            continue;
        }
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) {
            children.insert(fields.at(1).toInt(), pid);
        }
    }
    QList<pid_t> tree { root };
    // The list grows while it is walked by index, giving a breadth-first walk. It is a snapshot,
    // so processes started or ended during the scan may be missed.
    for (qsizetype i = 0; i < tree.size(); ++i) {
        tree.append(children.values(tree.at(i)));
    }
    return tree;
}

double pssMiB(pid_t root)
{
    // Sums the Pss line of each process's smaps_rollup, in kB, skipping processes whose file
    // cannot be opened. For example, "Pss: 51200 kB" adds 51200, which is 50 MiB.
    qint64 kib = 0;
    for (pid_t pid : processTree(root)) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            if (line.startsWith("Pss:")) {
                kib += line.mid(4).trimmed().split(' ').first().toLongLong();
            }
        }
    }
    return kib / 1024.0;
}

struct ThreadActivity
{
    qint64 cpuNs = 0;
    qint64 switches = 0;
};

// Nanoseconds on a CPU (the scheduler's own account, finer than clock ticks) and context switches
// of every thread of the tree, by thread id.
QMap<QString, ThreadActivity> activity(pid_t root)
{
    // Keys are thread ids from /proc/<pid>/task.
    QMap<QString, ThreadActivity> threads;
    for (pid_t pid : processTree(root)) {
        const QString taskDir = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString &task : QDir(taskDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            // operator[] inserts a zeroed entry, so a thread whose files cannot be read still
            // counts as alive for endedThreads.
            ThreadActivity &thread = threads[task];
            QFile schedstat(taskDir + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
            if (schedstat.open(QIODevice::ReadOnly)) {
                // The first field of schedstat is the thread's time on a CPU in nanoseconds.
                thread.cpuNs = schedstat.readAll().split(' ').first().toLongLong();
            }
            QFile status(taskDir + QLatin1Char('/') + task + QStringLiteral("/status"));
            if (status.open(QIODevice::ReadOnly)) {
                for (const QByteArray &line : status.readAll().split('\n')) {
                    if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:")) {
                        // Voluntary and involuntary switches are added into one count.
                        thread.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
                    }
                }
            }
        }
    }
    return threads;
}

// What the threads alive at the end did since the start; a thread that ended in between takes its
// last share with it, so this is a lower bound (the table says how many threads ended).
ThreadActivity difference(const QMap<QString, ThreadActivity> &before, const QMap<QString, ThreadActivity> &after)
{
    ThreadActivity total;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // A thread missing from before gets a zeroed entry from value(), so a thread started in
        // between counts in full.
        const ThreadActivity start = before.value(it.key());
        total.cpuNs += it->cpuNs - start.cpuNs;
        total.switches += it->switches - start.switches;
    }
    return total;
}

qsizetype endedThreads(const QMap<QString, ThreadActivity> &before, const QMap<QString, ThreadActivity> &after)
{
    qsizetype ended = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // A thread counts as ended when its id is in before but not in after.
        ended += after.contains(it.key()) ? 0 : 1;
    }
    return ended;
}

// Holds one X connection through which every method reads events. Each event passes through
// track(), so windows created while another method waits still gain damage tracking. Root
// substructure events reveal top-level creation, mapping and reparenting. The keyboard mapping is
// fetched once for keysym lookup.
class XSession
{
public:
    XSession()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        // On a failed connection m_root stays XCB_NONE, so isValid() reports false.
        if (xcb_connection_has_error(m_connection)) {
            return;
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // Selecting substructure events on the root delivers create, map, reparent and destroy
        // events for its children.
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t *atom
            = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        // _NET_WM_PID is what belongsTo reads; a failed reply leaves XCB_NONE.
        m_pidAtom = atom ? atom->atom : XCB_NONE;
        free(atom);
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (damage && damage->present) {
            // The version is queried before any other damage request; the reply itself is not
            // needed and is freed.
            free(xcb_damage_query_version_reply(
                m_connection,
                xcb_damage_query_version(m_connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
            // The damage event code is the extension's first event plus the notify offset. Zero
            // means no damage, which turns off tracking and, through canTrigger, all triggers.
            m_damageNotify = damage->first_event + XCB_DAMAGE_NOTIFY;
        }
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        m_firstKeycode = setup->min_keycode;
        // The mapping covers every keycode from min to max, which is max - min + 1 codes.
        m_keyboard = xcb_get_keyboard_mapping_reply(
            m_connection,
            xcb_get_keyboard_mapping(m_connection, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
            nullptr);
        xcb_flush(m_connection);
    }
    ~XSession()
    {
        free(m_keyboard);
        xcb_disconnect(m_connection);
    }

    bool isValid() const { return m_root != XCB_NONE; }
    // Escape must be found because every trigger hides its popup with it.
    bool canTrigger() const { return m_damageNotify != 0 && m_keyboard && keycode(u"Escape"_s) != 0; }

    // Drops the events of earlier programs, keeping track of the windows they made.
    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            track(event);
            free(event);
        }
    }

    // Forgets what the watched windows drew so far, so that their next drawing is reported.
    void resetDrawing()
    {
        for (const xcb_damage_damage_t damage : std::as_const(m_damage)) {
            // Subtracting with no regions clears all accumulated damage, so the non-empty report
            // level fires again on the next drawing.
            xcb_damage_subtract(m_connection, damage, XCB_NONE, XCB_NONE);
        }
        // This round trip means the server has processed the subtracts and sent any earlier
        // events, so the drain below consumes stale damage.
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        drain();
    }

    // Presses each chord ("ctrl+c") in turn as a user would, 60 ms apart; returns the moment the
    // last chord's key went down.
    std::optional<Clock::time_point> press(const QStringList &chords)
    {
        Clock::time_point last;
        for (qsizetype i = 0; i < chords.size(); ++i) {
            if (i > 0) {
                QThread::msleep(60);
            }
            QList<xcb_keycode_t> keys;
            // A chord such as "ctrl+c" is split on '+'. An unknown key returns nullopt before that
            // chord is pressed, although earlier chords have already been pressed.
            for (const QString &name : chords.at(i).split(u'+')) {
                const xcb_keycode_t code = keycode(name);
                if (code == 0) {
                    return std::nullopt;
                }
                keys.append(code);
            }
            for (qsizetype k = 0; k < keys.size(); ++k) {
                fakeKey(XCB_KEY_PRESS, keys.at(k));
                if (k == keys.size() - 1) {
                    // The moment is taken right after the last key's press is queued, just before
                    // the flush that sends it.
                    last = Clock::now();
                }
                xcb_flush(m_connection);
            }
            // Keys are released in reverse order: "ctrl+c" presses ctrl then c and releases c then
            // ctrl.
            for (qsizetype k = keys.size() - 1; k >= 0; --k) {
                fakeKey(XCB_KEY_RELEASE, keys.at(k));
            }
            xcb_flush(m_connection);
        }
        return last;
    }

    // Waits for a window of the tree to be mapped and then to draw; the window is left in `window`
    // as soon as it maps.
    std::optional<PopupTimes> popup(pid_t root, Clock::time_point pressed, Clock::time_point deadline,
                                    xcb_window_t &window)
    {
        // Reset first, so the caller can tell whether anything mapped. If a window maps but never
        // draws before the deadline, nullopt is returned but window stays set, so the caller still
        // hides it.
        window = XCB_NONE;
        PopupTimes times;
        while (xcb_generic_event_t *event = waitForEvent(deadline)) {
            const Clock::time_point seen = Clock::now();
            track(event);
            // The mask clears the high bit that marks events sent by another client.
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY && window == XCB_NONE) {
                const xcb_window_t mapped = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
                // Only top-level windows that already have a damage object count, and strict
                // matching requires their _NET_WM_PID to be in the tree.
                if (m_damage.contains(mapped) && belongsTo(mapped, root, true)) {
                    window = mapped;
                    times.mapped = Milliseconds(seen - pressed).count();
                }
            } else if (type == m_damageNotify && window != XCB_NONE
                       && reinterpret_cast<xcb_damage_notify_event_t *>(event)->drawable == window) {
                // Each time is stamped when the event is seen, so it can run up to one 200 µs poll
                // late.
                times.painted = Milliseconds(seen - pressed).count();
                free(event);
                return times;
            }
            free(event);
        }
        return std::nullopt;
    }

    bool unmapped(xcb_window_t window, Clock::time_point deadline)
    {
        // Structure events for the window come from track() or from the root's substructure mask.
        while (xcb_generic_event_t *event = waitForEvent(deadline)) {
            track(event);
            const bool done = (event->response_type & 0x7f) == XCB_UNMAP_NOTIFY
                && reinterpret_cast<xcb_unmap_notify_event_t *>(event)->window == window;
            free(event);
            if (done) {
                return true;
            }
        }
        return false;
    }

    // Waits until a window of the tree is taken from the root into the tray and mapped there.
    std::optional<Clock::time_point> trayIconMapped(pid_t root, Clock::time_point deadline)
    {
        // The first window of the tree that is reparented away from the root is taken as the icon.
        // Non-strict matching accepts windows without _NET_WM_PID.
        xcb_window_t icon = XCB_NONE;
        while (xcb_generic_event_t *event = waitForEvent(deadline)) {
            const Clock::time_point seen = Clock::now();
            track(event);
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_REPARENT_NOTIFY && icon == XCB_NONE) {
                const auto *reparent = reinterpret_cast<xcb_reparent_notify_event_t *>(event);
                if (reparent->event == m_root && reparent->parent != m_root && belongsTo(reparent->window, root)) {
                    icon = reparent->window;
                    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    // Once moved under another parent, the icon's map events no longer reach the
                    // root's mask, so its own structure events are selected.
                    xcb_change_window_attributes(m_connection, icon, XCB_CW_EVENT_MASK, &mask);
                    // If the icon was mapped before the selection took effect, no map event would
                    // come, so the current state is checked now.
                    if (isMapped(icon)) {
                        free(event);
                        return seen;
                    }
                }
            } else if (type == XCB_MAP_NOTIFY && icon != XCB_NONE) {
                if (reinterpret_cast<xcb_map_notify_event_t *>(event)->window == icon) {
                    free(event);
                    return seen;
                }
            }
            free(event);
        }
        return std::nullopt;
    }

private:
    // Polls rather than blocks, so the deadline holds; 200 us keeps the wait well under the figures.
    xcb_generic_event_t *waitForEvent(Clock::time_point deadline)
    {
        // Returns nullptr at the deadline or when the connection fails, which ends every caller's
        // loop.
        while (Clock::now() < deadline && !xcb_connection_has_error(m_connection)) {
            if (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                return event;
            }
            QThread::usleep(200);
        }
        return nullptr;
    }

    // Top-level windows are watched from their creation on, so that a popup made long before it
    // shows is still seen mapping and drawing.
    void track(const xcb_generic_event_t *event)
    {
        const uint8_t type = event->response_type & 0x7f;
        // Only direct children of the root are tracked, once each, and only when damage is
        // available.
        if (type == XCB_CREATE_NOTIFY && m_damageNotify != 0) {
            const auto *created = reinterpret_cast<const xcb_create_notify_event_t *>(event);
            if (created->parent != m_root || m_damage.contains(created->window)) {
                return;
            }
            const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(m_connection, created->window, XCB_CW_EVENT_MASK, &mask);
            const xcb_damage_damage_t damage = xcb_generate_id(m_connection);
            // The non-empty level reports once until the damage is subtracted, which resetDrawing
            // does before each trigger.
            xcb_damage_create(m_connection, damage, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            m_damage.insert(created->window, damage);
            xcb_flush(m_connection);
        } else if (type == XCB_DESTROY_NOTIFY) {
            // A destroyed window is dropped from the map so it is no longer taken for a popup.
            m_damage.remove(reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window);
        }
    }

    xcb_keycode_t keycode(const QString &name) const
    {
        static const QMap<QString, xcb_keysym_t> named { { u"ctrl"_s, 0xffe3 },   { u"shift"_s, 0xffe1 },
                                                         { u"alt"_s, 0xffe9 },    { u"super"_s, 0xffeb },
                                                         { u"Escape"_s, 0xff1b }, { u"Return"_s, 0xff0d } };
        // Names outside the table fall back to a single ASCII character, lowercased and used as
        // its keysym. Anything else gives 0.
        xcb_keysym_t wanted = named.value(name);
        if (wanted == 0 && name.size() == 1 && name.at(0).unicode() < 0x7f) {
            wanted = name.at(0).toLower().unicode();
        }
        if (wanted == 0 || !m_keyboard) {
            return 0;
        }
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(m_keyboard);
        const int perCode = m_keyboard->keysyms_per_keycode;
        const int count = xcb_get_keyboard_mapping_keysyms_length(m_keyboard);
        for (int i = 0; i < count; ++i) {
            if (symbols[i] == wanted) {
                // The keysym list holds perCode entries per keycode, starting at the first
                // keycode. For example, with 4 per code, index 160 gives the first keycode + 40.
                return xcb_keycode_t(m_firstKeycode + i / perCode);
            }
        }
        return 0;
    }

    void fakeKey(uint8_t type, xcb_keycode_t code)
    {
        // CURRENT_TIME with no delay makes the server act on the key at once.
        xcb_test_fake_input(m_connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    bool isMapped(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t *attributes
            = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        // Both viewable and unviewable states count as mapped.
        const bool mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
        free(attributes);
        return mapped;
    }

    // Unless strict, windows without _NET_WM_PID count as the program's: only it is docking icons now.
    bool belongsTo(xcb_window_t window, pid_t root, bool strict = false)
    {
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::optional<pid_t> pid;
        // One 32-bit CARDINAL is read; any other length leaves the pid unknown.
        if (property && xcb_get_property_value_length(property) == 4) {
            pid = *static_cast<uint32_t *>(xcb_get_property_value(property));
        }
        free(property);
        return pid ? processTree(root).contains(*pid) : !strict;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pidAtom = XCB_NONE;
    uint8_t m_damageNotify = 0;
    xcb_keycode_t m_firstKeycode = 0;
    xcb_get_keyboard_mapping_reply_t *m_keyboard = nullptr;
    QMap<xcb_window_t, xcb_damage_damage_t> m_damage;
};

pid_t spawn(const QStringList &command)
{
    // The encoded arguments are kept alive in storage until the spawn has copied argv.
    QList<QByteArray> storage;
    for (const QString &argument : command) {
        storage.append(argument.toLocal8Bit());
    }
    std::vector<char *> argv;
    for (QByteArray &argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The program's stdout and stderr go to /dev/null so they do not mix with the table. The call
    // searches PATH.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void stopTree(pid_t root)
{
    // The tree is taken once, so both signals go to the same snapshot of processes.
    const QList<pid_t> tree = processTree(root);
    for (pid_t pid : tree) {
        kill(pid, SIGTERM);
    }
    // Waits up to 250 × 20 ms = 5 s for the root to exit after SIGTERM, collecting it if it does.
    for (int i = 0; i < 250; ++i) {
        if (waitpid(root, nullptr, WNOHANG) == root) {
            break;
        }
        QThread::msleep(20);
    }
    // SIGKILL then goes to every process of the snapshot, whether or not it has already exited.
    for (pid_t pid : tree) {
        kill(pid, SIGKILL);
    }
    waitpid(root, nullptr, WNOHANG);
    // The pause lets the killed programs' windows and tray icons go before the next launch.
    QThread::msleep(500);
}

void sleepUntil(Clock::time_point moment)
{
    while (Clock::now() < moment) {
        // Sleeps the remaining whole milliseconds, at least 1, and loops until the moment has
        // passed.
        QThread::msleep(
            std::max<qint64>(1, std::chrono::duration_cast<std::chrono::milliseconds>(moment - Clock::now()).count()));
    }
}

struct Samples
{
    QList<double> values;
    bool measured() const { return !values.isEmpty(); }
    double at(double fraction) const
    {
        QList<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        // The index is rounded to the nearest rank at fraction * (n - 1). For 5 values at 0.95,
        // 3.8 + 0.5 = 4.3 gives index 4, the maximum; at(0) is the minimum and at(1) the maximum.
        return sorted.at(qsizetype(fraction * (sorted.size() - 1) + 0.5));
    }
    double median() const
    {
        QList<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const qsizetype n = sorted.size();
        // For an even count the two middle values are averaged; for example, 10, 20, 30 and 40
        // give 25.
        return n % 2 ? sorted.at(n / 2) : (sorted.at(n / 2 - 1) + sorted.at(n / 2)) / 2;
    }
};

// The enumerator order is the row order of the table; metricCount sizes each program's sample
// array.
enum Metric {
    coldStart,
    pssSettled,
    idleCpu,
    idleSwitches,
    idleEndedThreads,
    firstTrigger,
    triggerMapped,
    triggerPainted,
    triggerPaintedP95,
    hungTrigger,
    pssPanel,
    pssWindows,
    metricCount
};

QString metricName(int metric, int settleSeconds, int idleSeconds)
{
    switch (metric) {
    case coldStart:
        return u"cold start to tray icon mapped (ms)"_s;
    case pssSettled:
        return u"PSS of the tree %1 s after start (MiB)"_s.arg(settleSeconds);
    case idleCpu:
        return u"CPU time in %1 s idle (ms)"_s.arg(idleSeconds);
    case idleSwitches:
        return u"context switches in %1 s idle"_s.arg(idleSeconds);
    case idleEndedThreads:
        return u"threads ended in %1 s idle"_s.arg(idleSeconds);
    case firstTrigger:
        return u"first trigger after start to popup painted (ms)"_s;
    case triggerMapped:
        return u"trigger to popup mapped (ms)"_s;
    case triggerPainted:
        return u"trigger to popup painted (ms)"_s;
    case triggerPaintedP95:
        return u"trigger to popup painted, 95th percentile (ms)"_s;
    case hungTrigger:
        return u"trigger to popup painted, target hung (ms)"_s;
    case pssPanel:
        return u"PSS after the popup showed (MiB)"_s;
    // The default case covers pssWindows.
    default:
        return u"PSS after every window opened (MiB)"_s;
    }
}

QString cell(const Samples &samples, bool percentileOnly)
{
    if (!samples.measured()) {
        return QStringLiteral("not measured");
    }
    // Used for the 95th-percentile row, where a single figure is printed instead of
    // min/median/max.
    if (percentileOnly) {
        return QString::number(samples.at(0.95), 'f', 1);
    }
    return QStringLiteral("%1 / %2 / %3")
        .arg(samples.at(0), 0, 'f', 1)
        .arg(samples.median(), 0, 'f', 1)
        .arg(samples.at(1), 0, 'f', 1);
}

const QString targetLine = u"Yesterday I goes to the market"_s;

// Puts the line into the target, its last word selected where the program copies it, and brings
// the target forward; false when it did not answer.
bool prepareTarget(TargetApp &target, const Program &program)
{
    // The last word is "market". The selection starts at 30 - 6 = 24 and runs for 6 characters.
    const QString word = targetLine.section(u' ', -1);
    // Text, focus, optional selection and activation are sent in that order; the first unanswered
    // step aborts.
    if (!target.command(u"set lineEdit "_s + targetLine) || !target.command(u"focus lineEdit"_s)
        || (program.selectFirst
            && !target.command(u"select lineEdit %1 %2"_s.arg(targetLine.size() - word.size()).arg(word.size())))
        || !target.activate()) {
        std::fprintf(stderr, "kavel_peers_bench: the target application did not answer\n");
        return false;
    }
    // Lets the focus change reach every program before the keys do.
    QThread::msleep(150);
    return true;
}

// One trigger over the prepared target: the popup's times, or nothing when it did not show within
// five seconds. The popup is hidden again with Escape before this returns.
std::optional<PopupTimes> trigger(XSession &x, const Program &program, pid_t pid)
{
    // Earlier drawing is cleared first, so only drawing after the keys counts as the popup's.
    x.resetDrawing();
    const std::optional<Clock::time_point> pressed = x.press(program.triggerKeys);
    if (!pressed) {
        return std::nullopt;
    }
    xcb_window_t window = XCB_NONE;
    const std::optional<PopupTimes> times = x.popup(pid, *pressed, *pressed + std::chrono::seconds(5), window);
    // A window is set once something mapped, even if it never drew, so the popup is still hidden.
    if (window != XCB_NONE) {
        // As a user would, once the popup has settled (taken the keyboard, where it does).
        QThread::msleep(300);
        x.press({ u"Escape"_s });
        if (!x.unmapped(window, Clock::now() + std::chrono::seconds(3))) {
            std::fprintf(stderr, "kavel_peers_bench: %s kept its popup after Escape\n", qPrintable(program.name));
        }
    }
    return times;
}

void measureTriggers(XSession &x, TargetApp &target, const Program &program, pid_t pid, int triggers,
                     std::array<Samples, metricCount> &samples)
{
    // The target is prepared anew before every trigger, since the previous popup and its Escape
    // may have moved focus or changed the text.
    const auto next = [&] { return prepareTarget(target, program) ? trigger(x, program, pid) : std::nullopt; };
    if (const auto first = next()) {
        // Only the painted time of the first trigger is kept, and only in its own row.
        samples[firstTrigger].values.append(first->painted);
    }
    int missed = 0;
    for (int i = 0; i < triggers; ++i) {
        if (const auto warm = next()) {
            samples[triggerMapped].values.append(warm->mapped);
            samples[triggerPainted].values.append(warm->painted);
            samples[triggerPaintedP95].values.append(warm->painted);
        } else {
            ++missed;
        }
    }
    if (missed > 0) {
        std::fprintf(stderr, "kavel_peers_bench: %s showed no popup on %d of %d triggers\n", qPrintable(program.name),
                     missed, triggers);
    }
    // After a one-second pause, the tree's PSS is read once the popups have been shown.
    QThread::sleep(1);
    samples[pssPanel].values.append(pssMiB(pid));
    if (program.hungTrigger && prepareTarget(target, program)) {
        // The program is triggered only after the target confirms with "hanging". Waiting for
        // "done" afterwards means the target answers again before the next program.
        target.send(u"hang 3000"_s);
        if (target.waitForLine(u"hanging"_s)) {
            if (const auto hung = trigger(x, program, pid)) {
                samples[hungTrigger].values.append(hung->painted);
            }
        }
        target.waitForLine(u"done"_s);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    int runs = 5;
    int settleSeconds = 10;
    int idleSeconds = 60;
    int triggers = 30;
    QList<Program> programs;
    QMap<QString, QStringList> triggerKeys;
    QStringList hungTriggers;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        // An option missing its value is not consumed here and ends in the usage message.
        if (argument == u"--runs" && !arguments.isEmpty()) {
            runs = arguments.takeFirst().toInt();
        } else if (argument == u"--settle" && !arguments.isEmpty()) {
            settleSeconds = arguments.takeFirst().toInt();
        } else if (argument == u"--idle" && !arguments.isEmpty()) {
            idleSeconds = arguments.takeFirst().toInt();
        } else if (argument == u"--triggers" && !arguments.isEmpty()) {
            triggers = arguments.takeFirst().toInt();
        } else if (argument == u"--trigger" && arguments.value(0).contains(u'=')) {
            const QString spec = arguments.takeFirst();
            // The name is the text before the first '=' and the keys are split on spaces. For
            // example, "kavel=select ctrl+c ctrl+c" gives keys select, ctrl+c and ctrl+c.
            triggerKeys.insert(spec.section(u'=', 0, 0), spec.section(u'=', 1).split(u' ', Qt::SkipEmptyParts));
        } else if (argument == u"--hung-trigger" && !arguments.isEmpty()) {
            hungTriggers.append(arguments.takeFirst());
        } else if (argument.contains(QLatin1Char('='))) {
            const QString name = argument.section(QLatin1Char('='), 0, 0);
            const QString commands = argument.section(QLatin1Char('='), 1);
            // The launch command and the optional window command are split by
            // QProcess::splitCommand, so quoting works as in a shell.
            const QString launch = commands.section(QStringLiteral(" ++ "), 0, 0);
            const QString windows = commands.section(QStringLiteral(" ++ "), 1);
            programs.append(
                { name, QProcess::splitCommand(launch), QProcess::splitCommand(windows), {}, false, false });
        } else {
            std::fprintf(
                stderr,
                "usage: kavel_peers_bench [--runs N] [--settle S] [--idle S] [--triggers N] [--trigger NAME=KEYS]...\n"
                "                         [--hung-trigger NAME]... NAME=COMMAND[ ++ WINDOWS-COMMAND]...\n");
            // Any unrecognised argument prints the usage and exits with 64.
            return 64;
        }
    }
    // Trigger and hung-trigger options are applied after all parsing, so they may come before or
    // after their program.
    for (Program &program : programs) {
        QStringList keys = triggerKeys.value(program.name);
        program.selectFirst = keys.value(0) == u"select";
        if (program.selectFirst) {
            keys.removeFirst();
        }
        program.triggerKeys = keys;
        program.hungTrigger = hungTriggers.contains(program.name);
    }
    XSession x;
    if (programs.isEmpty() || runs < 1 || !x.isValid()) {
        std::fprintf(stderr, "kavel_peers_bench: needs programs, at least one run and an X display\n");
        return 64;
    }
    // The application the popups are triggered over; the same line of text for every program.
    std::unique_ptr<TargetApp> target;
    // The target application is started only when at least one --trigger was given.
    if (!triggerKeys.isEmpty()) {
        target = std::make_unique<TargetApp>();
        if (!x.canTrigger() || !target->start()) {
            std::fprintf(stderr, "kavel_peers_bench: triggers need XTest, XDamage and the target application\n");
            return 1;
        }
    }

    QList<std::array<Samples, metricCount>> results(programs.size());
    // Each run launches every program once, in command-line order, so runs of different programs
    // alternate.
    for (int run = 0; run < runs; ++run) {
        for (qsizetype p = 0; p < programs.size(); ++p) {
            const Program &program = programs.at(p);
            auto &samples = results[p];
            // Events left from earlier programs are consumed, with their windows still tracked,
            // before the next launch.
            x.drain();
            // The start time is taken before spawning, so the cold start includes process
            // creation.
            const Clock::time_point started = Clock::now();
            const pid_t pid = spawn(program.command);
            if (pid < 0) {
                std::fprintf(stderr, "kavel_peers_bench: cannot start %s\n", qPrintable(program.command.join(u' ')));
                return 1;
            }
            const auto mapped = x.trayIconMapped(pid, started + std::chrono::seconds(20));
            if (mapped) {
                samples[coldStart].values.append(std::chrono::duration<double, std::milli>(*mapped - started).count());
            } else {
                std::fprintf(stderr, "kavel_peers_bench: %s showed no tray icon within 20 s\n",
                             qPrintable(program.name));
            }
            // Settling and idle are counted from launch, not from the icon. With the defaults, PSS
            // is read at 10 s and the idle span ends at 70 s.
            sleepUntil(started + std::chrono::seconds(settleSeconds));
            samples[pssSettled].values.append(pssMiB(pid));
            const auto before = activity(pid);
            sleepUntil(started + std::chrono::seconds(settleSeconds + idleSeconds));
            const auto after = activity(pid);
            const ThreadActivity idle = difference(before, after);
            // CPU time goes from nanoseconds to milliseconds.
            samples[idleCpu].values.append(idle.cpuNs / 1e6);
            samples[idleSwitches].values.append(double(idle.switches));
            samples[idleEndedThreads].values.append(double(endedThreads(before, after)));
            if (target && !program.triggerKeys.isEmpty()) {
                measureTriggers(x, *target, program, pid, triggers, samples);
            }
            if (!program.openWindows.isEmpty()) {
                // execute() blocks until the window command ends; the tree's size is read 3 s
                // after that.
                QProcess::execute(program.openWindows.first(), program.openWindows.mid(1));
                QThread::sleep(3);
                samples[pssWindows].values.append(pssMiB(pid));
            }
            // Every program's tree is stopped before the next launch, whatever it measured.
            stopTree(pid);
            std::fprintf(stderr, "kavel_peers_bench: run %d of %d: %s done\n", run + 1, runs, qPrintable(program.name));
        }
    }

    // After the figure column come one column per program and then one ratio column for each
    // program after the first.
    QStringList header { QStringLiteral("figure (min / median / max over %1 runs)").arg(runs) };
    for (const Program &program : programs) {
        header.append(program.name);
    }
    for (qsizetype p = 1; p < programs.size(); ++p) {
        header.append(QStringLiteral("%1 / %2").arg(programs.first().name, programs.at(p).name));
    }
    std::printf("| %s |\n|%s\n", qPrintable(header.join(QStringLiteral(" | "))),
                qPrintable(QStringLiteral("---|").repeated(header.size())));
    for (int metric = 0; metric < metricCount; ++metric) {
        QStringList row { metricName(metric, settleSeconds, idleSeconds) };
        for (const auto &samples : results) {
            row.append(cell(samples[metric], metric == triggerPaintedP95));
        }
        const Samples &subject = results.first()[metric];
        for (qsizetype p = 1; p < programs.size(); ++p) {
            const Samples &peer = results.at(p)[metric];
            const auto figure = [metric](const Samples &samples) {
                return metric == triggerPaintedP95 ? samples.at(0.95) : samples.median();
            };
            // The ratio is the first program's figure divided by the peer's; for example, 30 over
            // 60 prints 0.50. "-" is printed when either side has no samples or the peer's figure
            // is zero.
            row.append(subject.measured() && peer.measured() && figure(peer) > 0
                           ? QStringLiteral("%1").arg(figure(subject) / figure(peer), 0, 'f', 2)
                           : QStringLiteral("-"));
        }
        std::printf("| %s |\n", qPrintable(row.join(QStringLiteral(" | "))));
    }
    return 0;
}
