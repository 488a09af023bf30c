#include "core/settings/PreferenceWriterLock.h"

#include "core/app/Logger.h"
#include "core/settings/QSettingsPreferenceStore.h"

namespace kavel {

PreferenceWriterLock::PreferenceWriterLock(const QString &folder)
    : m_folder(folder)
    , m_lock(folder + QStringLiteral("/kavel.lock"))
{
    // Held for the life of the process, so age never makes it stale; only a dead holder does.
    m_lock.setStaleLockTime(0);
}

bool PreferenceWriterLock::tryLock(Logger &logger)
{
    QSettingsPreferenceStore::makePrivateFolder(m_folder);
    if (m_lock.tryLock()) {
        return true;
    }
    if (m_lock.error() != QLockFile::LockFailedError) {
        // An unwritable folder cannot be written by a second process either.
        logger.error(
            QStringLiteral("[KavelApp] Cannot lock the preferences in %1; going on without the lock").arg(m_folder));
        return true;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    m_lock.getLockInfo(&pid, &host, &application);
    logger.error(
        QStringLiteral("[KavelApp] The preferences in %1 are in use by process %2; not starting a second Kavel")
            .arg(m_folder)
            .arg(pid));
    return false;
}

} // namespace kavel
