#pragma once

#include "core/ports/LogSink.h"

#include <QMutex>

namespace kavel {

// The process log: one line per event on standard error.
class StderrLogSink : public LogSink
{
public:
    void write(Level level, const QString &line) override;

private:
    QMutex m_mutex;
};

} // namespace kavel
