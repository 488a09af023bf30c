#pragma once

#include "core/ports/LogSink.h"

namespace kavel {

// The system journal, under the syslog identifier "kavel".
class JournalLogSink : public LogSink
{
public:
    void write(Level level, const QString &line) override;
};

} // namespace kavel
