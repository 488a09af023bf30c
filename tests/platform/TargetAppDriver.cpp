/*
 * Runs the target application as a child process. The constructor fixes its environment; start
 * launches it, waits for its ready line and activates its window through xdotool, retrying.
 * waitForLine splits standard output into lines and consumes everything up to the first line that
 * matches, so each wait must follow the order in which the target answers. The destructor kills a
 * child that is still running.
 */
#include "TargetApp.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace kavel::testing {

namespace {

// Upper bound in milliseconds for each process start, line wait and xdotool run.
constexpr int kWaitMs = 10000;
// Ten tries 200 ms apart give the window manager about two seconds to take the window in.
constexpr int kActivationAttempts = 10;
constexpr int kActivationRetryMs = 200;

} // namespace

bool hasDesktopSession()
{
    // Both must be non-empty; if either is missing, there is no session.
    return !qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

TargetApp::TargetApp(const QString &program)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Forces X11 so that xdotool can find and activate the window.
    // QT_LINUX_ACCESSIBILITY_ALWAYS_ON turns on Qt's accessibility bridge for the adapter to read.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(program);
    // Stderr passes through to the test's own stderr, which leaves stdout for the command protocol
    // alone.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

TargetApp::~TargetApp()
{
    if (m_process.state() != QProcess::NotRunning) {
        // kill, so a hung target holds up the destructor no longer than the wait.
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }
}

void TargetApp::setEnvironmentValue(const QString &name, const QString &value)
{
    // Reads, edits and sets back the environment; the change only affects later starts.
    QProcessEnvironment environment = m_process.processEnvironment();
    environment.insert(name, value);
    m_process.setProcessEnvironment(environment);
}

bool TargetApp::start()
{
    m_process.start();
    if (!m_process.waitForStarted(kWaitMs) || !waitForLine(QStringLiteral("ready"))) {
        return false;
    }
    // The window manager may not have taken the new window in yet, and then activation fails.
    for (int attempt = 0; attempt < kActivationAttempts; ++attempt) {
        if (activate()) {
            return true;
        }
        QTest::qWait(kActivationRetryMs);
    }
    return false;
}

// The search waits for a match with --sync, and windowactivate waits until the window is active.
// The "^Kavel " name prefix matches the target windows' titles.
bool TargetApp::activate()
{
    // Only the visible window with both: GTK also tags a hidden leader window with its pid.
    return xdotool({ QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"),
                     QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid()),
                     QStringLiteral("--name"), QStringLiteral("^Kavel "), QStringLiteral("windowactivate"),
                     QStringLiteral("--sync") });
}

std::optional<QString> TargetApp::waitForLine(const QString &prefix)
{
    std::optional<QString> found;
    // qWaitFor calls this repeatedly. Each call appends new output and moves complete lines to
    // m_lines, leaving any partial line in m_pending.
    const auto seen = [&] {
        m_pending += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            m_lines.append(QString::fromUtf8(m_pending.left(end)));
            m_pending.remove(0, end + 1);
        }
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (m_lines.at(i).startsWith(prefix)) {
                found = m_lines.at(i);
                // Removes the match and every line before it. With lines [text x, done, done], a
                // wait for done drops the first two and the next wait sees the last one.
                m_lines.remove(0, i + 1);
                return true;
            }
        }
        return false;
    };
    // found is set only when seen returned true, so a timeout returns nullopt.
    return QTest::qWaitFor(seen, kWaitMs) ? found : std::nullopt;
}

void TargetApp::send(const QString &line)
{
    m_process.write((line + QLatin1Char('\n')).toUtf8());
}

bool TargetApp::command(const QString &line)
{
    send(line);
    return waitForLine(QStringLiteral("done")).has_value();
}

QRect TargetApp::geometry(const QString &field)
{
    m_process.write((QStringLiteral("geometry ") + field + QLatin1Char('\n')).toUtf8());
    // The trailing space stops the prefix from matching a field whose name merely begins with this
    // one.
    const std::optional<QString> line = waitForLine(QStringLiteral("geometry ") + field + QLatin1Char(' '));
    // Consumes the done that follows, so the next command's wait cannot match it early.
    waitForLine(QStringLiteral("done"));
    if (!line) {
        return {};
    }
    const QStringList parts = line->split(QLatin1Char(' '));
    // The parts are geometry, name, x, y, width and height; value() gives 0 for a missing part.
    return QRect(parts.value(2).toInt(), parts.value(3).toInt(), parts.value(4).toInt(), parts.value(5).toInt());
}

bool TargetApp::xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // A crash or a non-zero exit counts as failure, as does a timeout.
    return process.waitForFinished(kWaitMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool TargetApp::windowShown(const QString &title)
{
    QProcess search;
    // Anchoring with ^ and $ makes the pattern match the whole title.
    search.start(QStringLiteral("xdotool"),
                 { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                   QStringLiteral("^%1$").arg(title) });
    // Requires at least one window id in the output as well as a zero exit code.
    return search.waitForFinished(kWaitMs) && search.exitCode() == 0
        && !search.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace kavel::testing
