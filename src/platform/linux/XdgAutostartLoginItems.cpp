/*
 * Manages one per-user XDG autostart entry at the path entryPath builds from the generic config
 * folder and the desktop id. status reads that entry back, registerApp writes it and unregisterApp
 * deletes it. The constructor decides once whether the executable sits under a CMake build tree.
 * When it does, status reports notFound and both changes fail with the same message without
 * touching the disk.
 */
#include "platform/linux/XdgAutostartLoginItems.h"

#include "platform/linux/DesktopEntry.h"

#include "core/app/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace kavel {

namespace {

const QString kFromBuildFolder = QStringLiteral("Launch at login is not available when running from a build folder.");

// Walks from the executable's folder up toward the root and stops at the first folder that holds
// CMakeCache.txt. For /home/u/kavel/build/bin/kavel it checks bin, then build. cdUp fails only at
// the root, which ends the loop with false.
bool insideBuildFolder(const QString &executablePath)
{
    for (QDir dir = QFileInfo(executablePath).absoluteDir();;) {
        if (dir.exists(QStringLiteral("CMakeCache.txt"))) {
            return true;
        }
        if (!dir.cdUp()) {
            return false;
        }
    }
}

// The program as one Exec argument: quoted, with the quoting and the entry's own escaping applied.
QString execArgument(const QString &program)
{
    QString quoted;
    // Each double quote, backquote or dollar gets two backslashes in front, and each backslash
    // gets three more. So /opt/a"b becomes "/opt/a\\"b" and a lone backslash becomes four. The
    // surrounding quotes keep a path with spaces as one argument.
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')) {
            quoted += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\\')) {
            quoted += QStringLiteral("\\\\\\");
        }
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

// m_fromBuildFolder reads m_executablePath, so the header must keep it declared after that member,
// which is initialized first.
XdgAutostartLoginItems::XdgAutostartLoginItems(Logger &logger, QString desktopId, QString executablePath)
    : m_desktopId(std::move(desktopId))
    , m_executablePath(std::move(executablePath))
    , m_fromBuildFolder(insideBuildFolder(m_executablePath))
{
    logger.log(m_fromBuildFolder ? QStringLiteral("[XdgAutostartLoginItems] Unavailable: running from a build folder")
                                 : QStringLiteral("[XdgAutostartLoginItems] Available: ") + entryPath());
}

QString XdgAutostartLoginItems::entryPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/")
        + m_desktopId + QStringLiteral(".desktop");
}

LoginItems::Status XdgAutostartLoginItems::status() const
{
    if (m_fromBuildFolder) {
        return Status::notFound;
    }
    const QString path = entryPath();
    if (!QFileInfo::exists(path)) {
        return Status::notRegistered;
    }
    // The desktop's own switch for an entry: hidden, or disabled by GNOME's session settings.
    const bool hidden = desktopEntryValue(path, QStringLiteral("Hidden")) == QStringLiteral("true");
    const bool disabled
        = desktopEntryValue(path, QStringLiteral("X-GNOME-Autostart-enabled")) == QStringLiteral("false");
    // Only the exact text "true" for Hidden, or "false" for the GNOME key, turns an existing entry
    // off; any other value leaves it enabled.
    return hidden || disabled ? Status::notRegistered : Status::enabled;
}

std::expected<void, QString> XdgAutostartLoginItems::registerApp()
{
    if (m_fromBuildFolder) {
        return std::unexpected(kFromBuildFolder);
    }
    const QString path = entryPath();
    const QString directory = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists, so only a real failure returns here.
    if (!QDir().mkpath(directory)) {
        return std::unexpected(QStringLiteral("Could not create the folder %1.").arg(directory));
    }
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any earlier entry untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        return std::unexpected(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    }
    // The whole entry is rewritten, so registering also drops a Hidden or disabled flag set
    // earlier, and status then reports enabled. The icon name is the desktop id.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Kavel\n"
                                         "Comment=Translate and verify what you write\n"
                                         "Exec=%1\n"
                                         "Icon=%2\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execArgument(m_executablePath), m_desktopId);
    file.write(entry.toUtf8());
    if (!file.commit()) {
        return std::unexpected(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    }
    return {};
}

std::expected<void, QString> XdgAutostartLoginItems::unregisterApp()
{
    if (m_fromBuildFolder) {
        return std::unexpected(kFromBuildFolder);
    }
    QFile file(entryPath());
    // A missing entry counts as success, so unregistering twice is harmless.
    if (file.exists() && !file.remove()) {
        return std::unexpected(QStringLiteral("Could not remove %1: %2").arg(file.fileName(), file.errorString()));
    }
    return {};
}

} // namespace kavel
