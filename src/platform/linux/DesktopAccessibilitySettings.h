#pragma once

#include "core/accessibility/AccessibilitySettingsOpening.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kavel {

class Logger;

// The accessibility settings of GNOME, KDE Plasma or Xfce, whichever settings program is
// installed, the running desktop's own first.
class DesktopAccessibilitySettings : public AccessibilitySettingsOpening
{
public:
    struct Program
    {
        QString executable;
        QStringList arguments;
    };

    // The full path of an executable on PATH; empty when there is none.
    using FindExecutable = std::function<QString(const QString &name)>;
    // Whether a desktop entry of that file name is installed.
    using HasDesktopEntry = std::function<bool(const QString &fileName)>;
    using Launch = std::function<bool(const QString &program, const QStringList &arguments)>;

    // Looks on this machine: PATH, XDG_CURRENT_DESKTOP and the installed desktop entries.
    explicit DesktopAccessibilitySettings(Logger &logger);
    DesktopAccessibilitySettings(Logger &logger, QString currentDesktop, FindExecutable findExecutable,
                                 HasDesktopEntry hasDesktopEntry, Launch launch);

    // The program that would be started, when one is installed.
    std::optional<Program> program() const;

    bool canOpen() const override;
    bool open() override;

private:
    Logger &m_logger;
    std::optional<Program> m_program;
    Launch m_launch;
};

} // namespace kavel
