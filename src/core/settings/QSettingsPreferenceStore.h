#pragma once

#include "core/ports/PreferenceStore.h"

#include <QMutex>
#include <QSettings>

namespace kavel {

// Preferences in an INI file. A file that cannot be read or parsed yields no values and is
// left as it is until a value is written. The file and its folder are the user's alone (0600 and
// 0700), since the history holds text captured from other applications.
class QSettingsPreferenceStore : public PreferenceStore
{
    Q_OBJECT

public:
    explicit QSettingsPreferenceStore(const QString &filePath, QObject *parent = nullptr);

    // ~/.config/kavel, which holds both files.
    static QString folderPath();
    // Creates the folder for the user alone (0700), or tightens one that others may enter.
    static void makePrivateFolder(const QString &path);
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
    bool isDamaged() const override;

private:
    void write(const QString &key, const QVariant &value);
    // Before the first write: creates the folder and file for the user alone, or tightens them.
    void keepPrivateUnsafe();

    QVariant read(const QString &key) const;

    // One instance serves the main thread and the history store's worker.
    mutable QMutex m_mutex;
    mutable QSettings m_settings;
    bool m_keptPrivate = false;
};

} // namespace kavel
