#pragma once

#include <QString>

namespace kavel {

// Where diagnostic lines go: standard error, the system journal, a test's record.
class LogSink
{
public:
    enum class Level { debug, info, error };

    virtual ~LogSink() = default;

    virtual void write(Level level, const QString &line) = 0;
};

} // namespace kavel
