#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kavel {

// What the application was built as: identity plus optional values fixed at configure time.
struct BundleInfo
{
    QString identifier;
    QString version;
    QString build;
    QVariantMap infoDictionary;
};

// Facts about the machine and this process.
class HostInfo
{
public:
    virtual ~HostInfo() = default;

    virtual QString hostName() const = 0;
    // The user's languages, most preferred first (for example "sv_SE.UTF-8", "en").
    virtual QStringList preferredLanguages() const = 0;
    virtual QStringList arguments() const = 0;
    virtual QMap<QString, QString> environment() const = 0;
    virtual BundleInfo bundleInfo() const = 0;
    // The directory of files installed with the application (its data directory).
    virtual QString resourceDirectory() const = 0;
    virtual QString executablePath() const = 0;
    virtual QString currentDirectory() const = 0;
};

} // namespace kavel
