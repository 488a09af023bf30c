#pragma once

#include <QLockFile>
#include <QString>

namespace kavel {

class Logger;

// Keeps a second Kavel from writing the preference files beside this one: two writers of the
// history would each overwrite the other's records. Held from start to exit; the lock of a process
// that died is taken over.
class PreferenceWriterLock
{
public:
    // The lock file "kavel.lock" in the preference folder.
    explicit PreferenceWriterLock(const QString &folder);

    // False, with a line in the log, when another running process holds the lock. A folder where
    // no lock can be made at all lets the launch go on.
    bool tryLock(Logger &logger);

private:
    QString m_folder;
    QLockFile m_lock;
};

} // namespace kavel
