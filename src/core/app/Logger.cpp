/*
 * Sends info and error lines to the process log and system errors to the optional system log.
 */
#include "core/app/Logger.h"

#include "core/app/PlatformServices.h"

namespace kavel {

Logger::Logger(LogSink &processLog, LogSink *systemLog)
    : m_processLog(processLog)
    , m_systemLog(systemLog)
{ }

Logger &Logger::shared()
{
    // Built on first use; platformServices() aborts if the services are not installed by then.
    static Logger logger(*platformServices().processLog, platformServices().systemLog);
    return logger;
}

void Logger::log(const QString &line)
{
    m_processLog.write(LogSink::Level::info, line);
}

void Logger::error(const QString &line)
{
    m_processLog.write(LogSink::Level::error, line);
}

void Logger::systemError(const QString &line)
{
    if (m_systemLog) {
        m_systemLog->write(LogSink::Level::error, line);
    }
}

} // namespace kavel
