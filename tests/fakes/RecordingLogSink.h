/*
 * A LogSink that appends each written line with its level. A test can then count or match lines,
 * and clear them between the phases of a case.
 */
#pragma once

#include "core/ports/LogSink.h"

#include <QList>
#include <QStringList>

namespace kavel::testing {

// Keeps every line it is given.
class RecordingLogSink : public LogSink
{
public:
    struct Entry
    {
        Level level;
        QString line;
    };

    void write(Level level, const QString &line) override { m_entries.append({ level, line }); }

    QStringList lines() const;
    const QList<Entry> &entries() const { return m_entries; }
    void clear() { m_entries.clear(); }

private:
    QList<Entry> m_entries;
};

// Drops the levels and keeps the lines in the order they were written.
inline QStringList RecordingLogSink::lines() const
{
    QStringList result;
    for (const Entry &entry : m_entries) {
        result.append(entry.line);
    }
    return result;
}

} // namespace kavel::testing
