/*
 * Each access to the value map and write counter holds the mutex. The typed getters read through
 * raw(). Setters and remove update under the lock, count a write, and emit changed(key) after
 * releasing it.
 */
#include "FakePreferenceStore.h"

namespace kavel::testing {

void FakePreferenceStore::putRaw(const QString &key, const QVariant &value)
{
    // Neither counts a write nor emits changed, so seeding does not look like a write by the code
    // under test.
    const QMutexLocker lock(&m_mutex);
    m_values.insert(key, value);
}

QVariant FakePreferenceStore::raw(const QString &key) const
{
    const QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

QStringList FakePreferenceStore::keys() const
{
    const QMutexLocker lock(&m_mutex);
    return m_values.keys();
}

int FakePreferenceStore::writeCount() const
{
    const QMutexLocker lock(&m_mutex);
    return m_writeCount;
}

bool FakePreferenceStore::contains(const QString &key) const
{
    const QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

std::optional<QString> FakePreferenceStore::string(const QString &key) const
{
    const QVariant value = raw(key);
    // Only an exact type match answers: a string "true" stored with putRaw reads as nullopt from
    // boolean().
    return value.typeId() == QMetaType::QString ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<bool> FakePreferenceStore::boolean(const QString &key) const
{
    const QVariant value = raw(key);
    return value.typeId() == QMetaType::Bool ? std::optional<bool>(value.toBool()) : std::nullopt;
}

std::optional<double> FakePreferenceStore::number(const QString &key) const
{
    const QVariant value = raw(key);
    // An int stored with putRaw, such as 3, reads as nullopt here rather than 3.0.
    return value.typeId() == QMetaType::Double ? std::optional<double>(value.toDouble()) : std::nullopt;
}

std::optional<QByteArray> FakePreferenceStore::data(const QString &key) const
{
    const QVariant value = raw(key);
    return value.typeId() == QMetaType::QByteArray ? std::optional<QByteArray>(value.toByteArray()) : std::nullopt;
}

void FakePreferenceStore::remove(const QString &key)
{
    {
        const QMutexLocker lock(&m_mutex);
        m_values.remove(key);
        // Removing an absent key still counts a write and still emits changed.
        ++m_writeCount;
    }
    // Emitting after the lock is released lets a slot read the store without blocking on the
    // non-recursive mutex.
    Q_EMIT changed(key);
}

void FakePreferenceStore::write(const QString &key, const QVariant &value)
{
    {
        const QMutexLocker lock(&m_mutex);
        m_values.insert(key, value);
        ++m_writeCount;
    }
    Q_EMIT changed(key);
}

} // namespace kavel::testing
