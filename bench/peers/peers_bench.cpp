// Starts each program in turn in the running X session and measures what a user pays for it:
// the time from launch to its tray icon being mapped, the proportional set size of its process tree
// after it settles, and the CPU time and context switches of that tree while idle. Prints one table
// with min/median/max per program and the first program's median as a ratio of each other's.
//
// usage: kavel_peers_bench [--runs N] [--settle S] [--idle S] NAME=COMMAND [NAME=COMMAND...]
// A NAME=COMMAND may carry a second command after " ++ " that opens every window of the program; the
// tree's size is then measured once more after it.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Program
{
    QString name;
    QStringList command;
    QStringList openWindows;
};

// Every process whose ancestry leads to root, root included.
QList<pid_t> processTree(pid_t root)
{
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
    for (qsizetype i = 0; i < tree.size(); ++i) {
        tree.append(children.values(tree.at(i)));
    }
    return tree;
}

double pssMiB(pid_t root)
{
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
    QMap<QString, ThreadActivity> threads;
    for (pid_t pid : processTree(root)) {
        const QString taskDir = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString &task : QDir(taskDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            ThreadActivity &thread = threads[task];
            QFile schedstat(taskDir + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
            if (schedstat.open(QIODevice::ReadOnly)) {
                thread.cpuNs = schedstat.readAll().split(' ').first().toLongLong();
            }
            QFile status(taskDir + QLatin1Char('/') + task + QStringLiteral("/status"));
            if (status.open(QIODevice::ReadOnly)) {
                for (const QByteArray &line : status.readAll().split('\n')) {
                    if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:")) {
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
        ended += after.contains(it.key()) ? 0 : 1;
    }
    return ended;
}

class XSession
{
public:
    XSession()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection)) {
            return;
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t *atom
            = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        m_pidAtom = atom ? atom->atom : XCB_NONE;
        free(atom);
        xcb_flush(m_connection);
    }
    ~XSession() { xcb_disconnect(m_connection); }

    bool isValid() const { return m_root != XCB_NONE; }

    // Drops the events of earlier programs.
    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            free(event);
        }
    }

    // Waits until a window of the tree is taken from the root into the tray and mapped there.
    std::optional<Clock::time_point> trayIconMapped(pid_t root, Clock::time_point deadline)
    {
        xcb_window_t icon = XCB_NONE;
        while (Clock::now() < deadline) {
            xcb_generic_event_t *event = xcb_poll_for_event(m_connection);
            if (!event) {
                if (xcb_connection_has_error(m_connection)) {
                    return std::nullopt;
                }
                QThread::usleep(200);
                continue;
            }
            const Clock::time_point seen = Clock::now();
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_REPARENT_NOTIFY && icon == XCB_NONE) {
                const auto *reparent = reinterpret_cast<xcb_reparent_notify_event_t *>(event);
                if (reparent->event == m_root && reparent->parent != m_root && belongsTo(reparent->window, root)) {
                    icon = reparent->window;
                    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb_change_window_attributes(m_connection, icon, XCB_CW_EVENT_MASK, &mask);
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
    bool isMapped(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t *attributes
            = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
        free(attributes);
        return mapped;
    }

    // Windows without _NET_WM_PID count as the program's: only it is docking icons now.
    bool belongsTo(xcb_window_t window, pid_t root)
    {
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::optional<pid_t> pid;
        if (property && xcb_get_property_value_length(property) == 4) {
            pid = *static_cast<uint32_t *>(xcb_get_property_value(property));
        }
        free(property);
        return !pid || processTree(root).contains(*pid);
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pidAtom = XCB_NONE;
};

pid_t spawn(const QStringList &command)
{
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
    const QList<pid_t> tree = processTree(root);
    for (pid_t pid : tree) {
        kill(pid, SIGTERM);
    }
    for (int i = 0; i < 250; ++i) {
        if (waitpid(root, nullptr, WNOHANG) == root) {
            break;
        }
        QThread::msleep(20);
    }
    for (pid_t pid : tree) {
        kill(pid, SIGKILL);
    }
    waitpid(root, nullptr, WNOHANG);
    QThread::msleep(500);
}

void sleepUntil(Clock::time_point moment)
{
    while (Clock::now() < moment) {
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
        return sorted.at(qsizetype(fraction * (sorted.size() - 1) + 0.5));
    }
    double median() const
    {
        QList<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const qsizetype n = sorted.size();
        return n % 2 ? sorted.at(n / 2) : (sorted.at(n / 2 - 1) + sorted.at(n / 2)) / 2;
    }
};

enum Metric { coldStart, pssSettled, pssWindows, idleCpu, idleSwitches, idleEndedThreads, triggerToPanel, metricCount };

QString metricName(int metric, int settleSeconds, int idleSeconds)
{
    switch (metric) {
    case coldStart:
        return QStringLiteral("cold start to tray icon mapped (ms)");
    case pssSettled:
        return QStringLiteral("PSS of the tree %1 s after start (MiB)").arg(settleSeconds);
    case pssWindows:
        return QStringLiteral("PSS after every window opened (MiB)");
    case idleCpu:
        return QStringLiteral("CPU time in %1 s idle (ms)").arg(idleSeconds);
    case idleSwitches:
        return QStringLiteral("context switches in %1 s idle").arg(idleSeconds);
    case idleEndedThreads:
        return QStringLiteral("threads ended in %1 s idle").arg(idleSeconds);
    default:
        return QStringLiteral("trigger to panel mapped (ms)");
    }
}

QString cell(const Samples &samples)
{
    if (!samples.measured()) {
        return QStringLiteral("not measured");
    }
    return QStringLiteral("%1 / %2 / %3")
        .arg(samples.at(0), 0, 'f', 1)
        .arg(samples.median(), 0, 'f', 1)
        .arg(samples.at(1), 0, 'f', 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    int runs = 5;
    int settleSeconds = 10;
    int idleSeconds = 60;
    QList<Program> programs;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == u"--runs" && !arguments.isEmpty()) {
            runs = arguments.takeFirst().toInt();
        } else if (argument == u"--settle" && !arguments.isEmpty()) {
            settleSeconds = arguments.takeFirst().toInt();
        } else if (argument == u"--idle" && !arguments.isEmpty()) {
            idleSeconds = arguments.takeFirst().toInt();
        } else if (argument.contains(QLatin1Char('='))) {
            const QString name = argument.section(QLatin1Char('='), 0, 0);
            const QString commands = argument.section(QLatin1Char('='), 1);
            const QString launch = commands.section(QStringLiteral(" ++ "), 0, 0);
            const QString windows = commands.section(QStringLiteral(" ++ "), 1);
            programs.append({ name, QProcess::splitCommand(launch), QProcess::splitCommand(windows) });
        } else {
            std::fprintf(
                stderr,
                "usage: kavel_peers_bench [--runs N] [--settle S] [--idle S] NAME=COMMAND[ ++ WINDOWS-COMMAND]...\n");
            return 64;
        }
    }
    XSession x;
    if (programs.isEmpty() || runs < 1 || !x.isValid()) {
        std::fprintf(stderr, "kavel_peers_bench: needs programs, at least one run and an X display\n");
        return 64;
    }

    QList<std::array<Samples, metricCount>> results(programs.size());
    for (int run = 0; run < runs; ++run) {
        for (qsizetype p = 0; p < programs.size(); ++p) {
            const Program &program = programs.at(p);
            auto &samples = results[p];
            x.drain();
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
            sleepUntil(started + std::chrono::seconds(settleSeconds));
            samples[pssSettled].values.append(pssMiB(pid));
            const auto before = activity(pid);
            sleepUntil(started + std::chrono::seconds(settleSeconds + idleSeconds));
            const auto after = activity(pid);
            const ThreadActivity idle = difference(before, after);
            samples[idleCpu].values.append(idle.cpuNs / 1e6);
            samples[idleSwitches].values.append(double(idle.switches));
            samples[idleEndedThreads].values.append(double(endedThreads(before, after)));
            if (!program.openWindows.isEmpty()) {
                QProcess::execute(program.openWindows.first(), program.openWindows.mid(1));
                QThread::sleep(3);
                samples[pssWindows].values.append(pssMiB(pid));
            }
            stopTree(pid);
            std::fprintf(stderr, "kavel_peers_bench: run %d of %d: %s done\n", run + 1, runs, qPrintable(program.name));
        }
    }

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
            row.append(cell(samples[metric]));
        }
        const Samples &subject = results.first()[metric];
        for (qsizetype p = 1; p < programs.size(); ++p) {
            const Samples &peer = results.at(p)[metric];
            row.append(subject.measured() && peer.measured() && peer.median() > 0
                           ? QStringLiteral("%1").arg(subject.median() / peer.median(), 0, 'f', 2)
                           : QStringLiteral("-"));
        }
        std::printf("| %s |\n", qPrintable(row.join(QStringLiteral(" | "))));
    }
    return 0;
}
