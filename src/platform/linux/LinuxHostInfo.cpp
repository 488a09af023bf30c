#include "platform/linux/LinuxHostInfo.h"

#include "core/settings/Language.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSysInfo>

#include "kavel_build_info.h"

namespace kavel {

LinuxHostInfo::LinuxHostInfo(QStringList arguments, BundleInfo bundle)
    : m_arguments(std::move(arguments))
    , m_bundle(std::move(bundle))
{ }

QString LinuxHostInfo::hostName() const
{
    return QSysInfo::machineHostName();
}

QStringList LinuxHostInfo::preferredLanguages() const
{
    return Language::preferredLanguagesFromEnvironment(environment());
}

QMap<QString, QString> LinuxHostInfo::environment() const
{
    QMap<QString, QString> map;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &key : env.keys()) {
        map.insert(key, env.value(key));
    }
    return map;
}

QString LinuxHostInfo::resourceDirectory() const
{
    // <prefix>/bin/kavel reads files installed under <prefix>/share/kavel.
    return QDir::cleanPath(QFileInfo(executablePath()).absolutePath() + QStringLiteral("/../")
                           + QStringLiteral(KAVEL_DATA_INSTALL_DIR));
}

QString LinuxHostInfo::executablePath() const
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString LinuxHostInfo::currentDirectory() const
{
    return QDir::currentPath();
}

} // namespace kavel
