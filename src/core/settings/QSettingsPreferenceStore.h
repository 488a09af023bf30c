#pragma once

#include "core/ports/PreferenceStore.h"

#include <QMutex>
#include <QSettings>

namespace kavel {

// Preferences in an INI file. A file that cannot be read or parsed yields no values and is
// left as it is until a value is written.
class QSettingsPreferenceStore : public PreferenceStore
{
    Q_OBJECT

public:
    explicit QSettingsPreferenceStore(const QString &filePath, QObject *parent = nullptr);

    // ~/.config/kavel/kavel.conf (under XDG_CONFIG_HOME when set).
    static QString standardDomainPath();
    // The suite shared with the account code: ~/.config/kavel/shared-group.conf.
    static QString sharedGroupSuitePath();

    QString filePath() const { return m_settings.fileName(); }

    bool contains(const QString &key) const override;
    std::optional<QString> string(const QString &key) const override;
    std::optional<bool> boolean(const QString &key) const override;
    std::optional<double> number(const QString &key) const override;
    std::optional<QByteArray> data(const QString &key) const override;

    void setString(const QString &key, const QString &value) override;
    void setBoolean(const QString &key, bool value) override;
    void setNumber(const QString &key, double value) override;
    void setData(const QString &key, const QByteArray &value) override;
    void remove(const QString &key) override;

private:
    void write(const QString &key, const QVariant &value);

    QVariant read(const QString &key) const;

    // One instance serves the main thread and the history store's worker.
    mutable QMutex m_mutex;
    mutable QSettings m_settings;
};

} // namespace kavel
