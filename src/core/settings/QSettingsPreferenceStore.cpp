/*
 * Stores preferences in an INI file through one QSettings, guarded by a mutex because several
 * threads share an instance. Typed getters go through read() and accept only matching types or
 * parsable text. Every write or removal tightens permissions once, syncs to disk at once, and
 * emits changed(key) after the lock is released. makePrivateFolder is also used directly by the
 * writer lock before it creates its lock file.
 */
#include "core/settings/QSettingsPreferenceStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kavel {

namespace {

// Joins the generic config location with "/kavel/" and the name. An empty name leaves a trailing
// slash, so folderPath's absolutePath drops only the empty file name and yields the folder itself.
QString configPath(const QString &fileName)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kavel/")
        + fileName;
}

constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOwnerOnlyFolder = kOwnerOnlyFile | QFile::ExeOwner;
constexpr QFile::Permissions kGroupAndOthers
    = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// Acts only when any group or other bit is set, and then replaces the whole permission set. For
// example, 0644 becomes 0600, while an owner-only 0400 file is left untouched.
void restrictTo(const QFileInfo &info, QFile::Permissions permissions)
{
    if (info.permissions() & kGroupAndOthers) {
        QFile::setPermissions(info.filePath(), permissions);
    }
}

} // namespace

QSettingsPreferenceStore::QSettingsPreferenceStore(const QString &filePath, QObject *parent)
    : PreferenceStore(parent)
    , m_settings(filePath, QSettings::IniFormat)
{ }

QString QSettingsPreferenceStore::folderPath()
{
    return QFileInfo(configPath(QString())).absolutePath();
}

QString QSettingsPreferenceStore::standardDomainPath()
{
    return configPath(QStringLiteral("kavel.conf"));
}

QString QSettingsPreferenceStore::sharedGroupSuitePath()
{
    return configPath(QStringLiteral("shared-group.conf"));
}

bool QSettingsPreferenceStore::contains(const QString &key) const
{
    // QMutex is not recursive, so public methods take the lock and call only members that do not
    // take it again.
    const QMutexLocker lock(&m_mutex);
    return m_settings.contains(key);
}

QVariant QSettingsPreferenceStore::read(const QString &key) const
{
    const QMutexLocker lock(&m_mutex);
    return m_settings.value(key);
}

std::optional<QString> QSettingsPreferenceStore::string(const QString &key) const
{
    const QVariant value = read(key);
    // Any other stored type, such as a number or a Boolean, yields nullopt rather than a converted
    // string.
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<bool> QSettingsPreferenceStore::boolean(const QString &key) const
{
    const QVariant value = read(key);
    // A Boolean held in memory since the last write comes back as Bool. Text is matched after
    // trimming and lower-casing, so " TRUE " reads as true, "0" as false, and "yes" as nullopt.
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    // INI keeps Booleans as text.
    const QString text = value.toString().trimmed().toLower();
    if (text == u"true" || text == u"1") {
        return true;
    }
    if (text == u"false" || text == u"0") {
        return false;
    }
    return std::nullopt;
}

std::optional<double> QSettingsPreferenceStore::number(const QString &key) const
{
    const QVariant value = read(key);
    // Integers are widened to double. Text must parse entirely, so "12.5" gives 12.5 and "12px"
    // gives nullopt. A stored Bool is not a number here.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int
        || value.typeId() == QMetaType::LongLong) {
        return value.toDouble();
    }
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

std::optional<QByteArray> QSettingsPreferenceStore::data(const QString &key) const
{
    const QVariant value = read(key);
    if (value.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return value.toByteArray();
}

// All four setters funnel into write(), so each gets the same permission check, immediate sync and
// change signal.
void QSettingsPreferenceStore::setString(const QString &key, const QString &value)
{
    write(key, value);
}

void QSettingsPreferenceStore::setBoolean(const QString &key, bool value)
{
    write(key, value);
}

void QSettingsPreferenceStore::setNumber(const QString &key, double value)
{
    write(key, value);
}

void QSettingsPreferenceStore::setData(const QString &key, const QByteArray &value)
{
    write(key, value);
}

bool QSettingsPreferenceStore::isDamaged() const
{
    const QMutexLocker lock(&m_mutex);
    // Sections are parsed when first read; a format error shows only once every one has been.
    (void)m_settings.allKeys();
    return m_settings.status() == QSettings::FormatError;
}

void QSettingsPreferenceStore::remove(const QString &key)
{
    {
        const QMutexLocker lock(&m_mutex);
        // Nothing to remove: a damaged file must not be rewritten for it.
        if (!m_settings.contains(key)) {
            return;
        }
        keepPrivateUnsafe();
        m_settings.remove(key);
        m_settings.sync();
    }
    // Emitted outside the lock: a directly connected slot that reads the store would otherwise
    // deadlock on the non-recursive mutex.
    Q_EMIT changed(key);
}

void QSettingsPreferenceStore::write(const QString &key, const QVariant &value)
{
    {
        const QMutexLocker lock(&m_mutex);
        keepPrivateUnsafe();
        m_settings.setValue(key, value);
        // Syncing on every write puts each change on disk at once instead of when the object is
        // destroyed.
        m_settings.sync();
    }
    Q_EMIT changed(key);
}

// mkpath may create missing parent folders, but only the final folder is set to 0700. A path that
// exists but is not a folder is left alone.
void QSettingsPreferenceStore::makePrivateFolder(const QString &path)
{
    const QFileInfo folder(path);
    if (!folder.exists()) {
        QDir().mkpath(path);
        QFile::setPermissions(path, kOwnerOnlyFolder);
    } else if (folder.isDir()) {
        restrictTo(folder, kOwnerOnlyFolder);
    }
}

void QSettingsPreferenceStore::keepPrivateUnsafe()
{
    // The flag is set before the work, so the permission check runs at most once per instance,
    // even when creating or tightening fails.
    if (m_keptPrivate) {
        return;
    }
    m_keptPrivate = true;
    const QFileInfo file(m_settings.fileName());
    makePrivateFolder(file.absolutePath());
    if (!file.exists()) {
        // The atomic save that follows keeps the permissions of the file it replaces.
        QFile created(file.filePath());
        (void)created.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFile);
    } else if (file.isFile()) {
        // A path that exists but is not a regular file is not touched.
        restrictTo(file, kOwnerOnlyFile);
    }
}

} // namespace kavel
