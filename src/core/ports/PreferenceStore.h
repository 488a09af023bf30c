#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace kavel {

// A persistent per-user key-value store with typed values.
class PreferenceStore : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~PreferenceStore() override = default;

    // Whether any value is stored under the key, whatever its type.
    virtual bool contains(const QString &key) const = 0;
    // The stored string; absent when nothing is stored or the value is not text.
    virtual std::optional<QString> string(const QString &key) const = 0;
    // The stored Boolean; absent when nothing is stored or the value cannot read as one.
    virtual std::optional<bool> boolean(const QString &key) const = 0;
    // The stored number; absent when nothing is stored or the value is not a number.
    virtual std::optional<double> number(const QString &key) const = 0;
    // The stored bytes; absent when nothing is stored or the value is not a data value.
    virtual std::optional<QByteArray> data(const QString &key) const = 0;

    // Each setter writes through at once.
    virtual void setString(const QString &key, const QString &value) = 0;
    virtual void setBoolean(const QString &key, bool value) = 0;
    virtual void setNumber(const QString &key, double value) = 0;
    virtual void setData(const QString &key, const QByteArray &value) = 0;
    virtual void remove(const QString &key) = 0;

    // True when what is stored could not be read in full (a damaged file). Upkeep that the user
    // did not ask for leaves such a store alone, so the unreadable part is not written over.
    virtual bool isDamaged() const { return false; }

Q_SIGNALS:
    // A value was written or removed through this store.
    void changed(const QString &key);
};

} // namespace kavel
