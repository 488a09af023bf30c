#pragma once

#include "core/ports/HostInfo.h"

namespace kavel {

// Host facts from the process environment and /proc; usable before the application object exists.
class LinuxHostInfo : public HostInfo
{
public:
    LinuxHostInfo(QStringList arguments, BundleInfo bundle);

    QString hostName() const override;
    QStringList preferredLanguages() const override;
    QStringList arguments() const override { return m_arguments; }
    QMap<QString, QString> environment() const override;
    BundleInfo bundleInfo() const override { return m_bundle; }
    QString resourceDirectory() const override;
    QString executablePath() const override;
    QString currentDirectory() const override;

private:
    QStringList m_arguments;
    BundleInfo m_bundle;
};

} // namespace kavel
