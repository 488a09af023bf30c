/*
 * Writes each line with a newline to standard error under a lock, so concurrent lines stay whole;
 * the level is ignored.
 */
#include "core/app/StderrLogSink.h"

#include <cstdio>

namespace kavel {

void StderrLogSink::write(Level, const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    const QMutexLocker lock(&m_mutex);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace kavel
