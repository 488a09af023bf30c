#pragma once

#include "core/app/LaunchCollaborators.h"
#include "core/app/Logger.h"

namespace kavel {

// Stand-ins the composition root wires until the real components exist. Each says in the log
// that its feature is not available in this build, so nothing pretends to work.
class UnavailableWindow : public WindowPresenting
{
public:
    UnavailableWindow(Logger &logger, QString component);
    void show() override;

private:
    Logger &m_logger;
    QString m_component;
};

} // namespace kavel
