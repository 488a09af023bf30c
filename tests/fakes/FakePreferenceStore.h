#pragma once

#include "core/ports/PreferenceStore.h"

#include <QHash>
#include <QMutex>
#include <QVariant>

namespace kavel::testing {

// In-memory preferences. putRaw() stores any value, to stand for what another writer left behind.
// Thread-safe like the real store, which the history writes from its worker.
class FakePreferenceStore : public PreferenceStore
{
    Q_OBJECT

public:
    using PreferenceStore::PreferenceStore;

    void putRaw(const QString &key, const QVariant &value);
    QVariant raw(const QString &key) const;
    QStringList keys() const;
    int writeCount() const;

    bool contains(const QString &key) const override;
    std::optional<QString> string(const QString &key) const override;
    std::optional<bool> boolean(const QString &key) const override;
    std::optional<double> number(const QString &key) const override;
    std::optional<QByteArray> data(const QString &key) const override;

    void setString(const QString &key, const QString &value) override { write(key, value); }
    void setBoolean(const QString &key, bool value) override { write(key, value); }
    void setNumber(const QString &key, double value) override { write(key, value); }
    void setData(const QString &key, const QByteArray &value) override { write(key, value); }
    void remove(const QString &key) override;
    bool isDamaged() const override { return damaged; }

    // Stands for a file that could not be read in full.
    bool damaged = false;

private:
    void write(const QString &key, const QVariant &value);

    mutable QMutex m_mutex;
    QHash<QString, QVariant> m_values;
    int m_writeCount = 0;
};

} // namespace kavel::testing
