#pragma once

#include <QDateTime>

#include <optional>

namespace kavel::devserver {

// Wall-clock time of the server. Tests pin or advance it so budget windows and expiries are exact.
class DevClock
{
public:
    QDateTime now() const { return m_pinned ? *m_pinned : QDateTime::currentDateTimeUtc().addMSecs(m_offsetMs); }
    void pin(const QDateTime &instant) { m_pinned = instant.toUTC(); }
    void advance(qint64 ms)
    {
        if (m_pinned) {
            m_pinned = m_pinned->addMSecs(ms);
        } else {
            m_offsetMs += ms;
        }
    }

private:
    std::optional<QDateTime> m_pinned;
    qint64 m_offsetMs = 0;
};

} // namespace kavel::devserver
