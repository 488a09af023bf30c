#pragma once

#include "core/ports/LoginItems.h"

namespace kavel {

class Logger;

// Launch at login as an XDG autostart entry (~/.config/autostart/<id>.desktop). An executable
// inside a CMake build folder is not registered: the entry would outlive the next clean build.
class XdgAutostartLoginItems : public LoginItems
{
public:
    XdgAutostartLoginItems(Logger &logger, QString desktopId, QString executablePath);

    Status status() const override;
    std::expected<void, QString> registerApp() override;
    std::expected<void, QString> unregisterApp() override;

    QString entryPath() const;
    bool runsFromBuildFolder() const { return m_fromBuildFolder; }

private:
    QString m_desktopId;
    QString m_executablePath;
    bool m_fromBuildFolder = false;
};

} // namespace kavel
