/*
 * Finds a desktop accessibility settings program once, at construction, and launches it on
 * request. findProgram() walks a fixed candidate table twice, first the entries for desktops named
 * in XDG_CURRENT_DESKTOP and then all others, and takes the first whose required desktop entry and
 * executable exist. The lookup and launch steps are injected as functions; the one-argument
 * constructor binds them to QStandardPaths and QProcess::startDetached. The result is cached in
 * m_program, and open() only launches it.
 */
#include "platform/linux/DesktopAccessibilitySettings.h"

#include "core/app/Logger.h"

#include <QProcess>
#include <QStandardPaths>

namespace kavel {

namespace {

struct Candidate
{
    const char *desktop; // as XDG_CURRENT_DESKTOP names it
    const char *executable;
    // Null means the program starts with no arguments.
    const char *argument;
    // Set when the panel exists only in some versions of the program.
    const char *requiredDesktopEntry;
};

// GNOME renamed its Universal Access panel; the panel's own desktop entry tells which one is here.
constexpr Candidate kCandidates[] = {
    { "GNOME", "gnome-control-center", "accessibility", "gnome-accessibility-panel.desktop" },
    { "GNOME", "gnome-control-center", "universal-access", nullptr },
    { "KDE", "systemsettings", "kcm_access", nullptr },
    { "KDE", "systemsettings5", "kcm_access", nullptr },
    { "XFCE", "xfce4-accessibility-settings", nullptr, nullptr },
};

std::optional<DesktopAccessibilitySettings::Program>
findProgram(const QString &currentDesktop, const DesktopAccessibilitySettings::FindExecutable &findExecutable,
            const DesktopAccessibilitySettings::HasDesktopEntry &hasDesktopEntry)
{
    // Uppercased and split on ':': "ubuntu:GNOME" gives UBUNTU and GNOME; an empty variable gives
    // no desktops, so every candidate falls to the second pass.
    const QStringList desktops = currentDesktop.toUpper().split(u':', Qt::SkipEmptyParts);
    const auto installed = [&](const Candidate &candidate) -> std::optional<DesktopAccessibilitySettings::Program> {
        // The desktop entry is checked before the executable is searched for.
        if (candidate.requiredDesktopEntry && !hasDesktopEntry(QString::fromLatin1(candidate.requiredDesktopEntry))) {
            return std::nullopt;
        }
        const QString path = findExecutable(QString::fromLatin1(candidate.executable));
        if (path.isEmpty()) {
            return std::nullopt;
        }
        QStringList arguments;
        if (candidate.argument) {
            arguments.append(QString::fromLatin1(candidate.argument));
        }
        return DesktopAccessibilitySettings::Program { path, arguments };
    };
    // Two passes: with XDG_CURRENT_DESKTOP "KDE" the two KDE entries are tried first, then the
    // others in table order; table order within a pass also prefers the panel whose desktop entry
    // exists.
    for (const bool ownDesktop : { true, false }) {
        for (const Candidate &candidate : kCandidates) {
            // An exact match, which works because the table's desktop names are uppercase.
            if (desktops.contains(QLatin1String(candidate.desktop)) != ownDesktop) {
                continue;
            }
            if (auto program = installed(candidate)) {
                return program;
            }
        }
    }
    return std::nullopt;
}

} // namespace

DesktopAccessibilitySettings::DesktopAccessibilitySettings(Logger &logger)
    : DesktopAccessibilitySettings(
        logger, qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
        [](const QString &name) { return QStandardPaths::findExecutable(name); },
        [](const QString &fileName) {
            // Present when the file is found in any applications directory.
            return !QStandardPaths::locate(QStandardPaths::ApplicationsLocation, fileName).isEmpty();
        },
        [](const QString &program, const QStringList &arguments) {
            return QProcess::startDetached(program, arguments);
        })
{ }

DesktopAccessibilitySettings::DesktopAccessibilitySettings(Logger &logger, QString currentDesktop,
                                                           FindExecutable findExecutable,
                                                           HasDesktopEntry hasDesktopEntry, Launch launch)
    : m_logger(logger)
    , m_program(findProgram(currentDesktop, findExecutable, hasDesktopEntry))
    , m_launch(std::move(launch))
{ }

std::optional<DesktopAccessibilitySettings::Program> DesktopAccessibilitySettings::program() const
{
    return m_program;
}

bool DesktopAccessibilitySettings::canOpen() const
{
    return m_program.has_value();
}

bool DesktopAccessibilitySettings::open()
{
    if (!m_program) {
        m_logger.log(
            QStringLiteral("[AccessibilityPermissionCoordinator] No accessibility settings program is installed"));
        return false;
    }
    // The launch function reports only whether the program could be started; nothing waits for it.
    if (!m_launch(m_program->executable, m_program->arguments)) {
        m_logger.log(
            QStringLiteral("[AccessibilityPermissionCoordinator] Could not start %1").arg(m_program->executable));
        return false;
    }
    return true;
}

} // namespace kavel
