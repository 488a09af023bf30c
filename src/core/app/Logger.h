#pragma once

#include "core/ports/LogSink.h"

#include <QString>

namespace kavel {

// Writes "[Component] message" lines to the process log, and chosen facts to the system log.
class Logger
{
public:
    Logger(LogSink &processLog, LogSink *systemLog);

    // The process's logger, built from the sinks the composition root installed.
    static Logger &shared();

    void log(const QString &line);
    void error(const QString &line);
    // Also kept by the system log, at error level.
    void systemError(const QString &line);

private:
    LogSink &m_processLog;
    LogSink *m_systemLog;
};

} // namespace kavel
