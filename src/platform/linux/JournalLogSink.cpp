#include "platform/linux/JournalLogSink.h"

#include <systemd/sd-journal.h>

#include <syslog.h>

namespace kavel {

void JournalLogSink::write(Level level, const QString &line)
{
    const int priority = level == Level::error ? LOG_ERR : level == Level::info ? LOG_INFO : LOG_DEBUG;
    const QByteArray message = line.toUtf8();
    // Without a journal (containers, CI) this fails quietly; standard error still has the line.
    sd_journal_send("MESSAGE=%s", message.constData(), "PRIORITY=%i", priority, "SYSLOG_IDENTIFIER=kavel", nullptr);
}

} // namespace kavel
