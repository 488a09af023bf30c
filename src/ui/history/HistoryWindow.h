#pragma once

#include "core/app/LaunchCollaborators.h"
#include "core/history/HistoryCalendar.h"
#include "ui/WindowHost.h"

#include <functional>

namespace kavel {

class AppShell;
class KavelTranslationHistory;
class NotificationCenter;
class Scheduler;

// "Translation History": one window; closed and shown again, it starts afresh (no search, all
// kinds, nothing practised).
class HistoryWindow : public WindowPresenting
{
public:
    using CalendarSource = std::function<HistoryCalendar()>;

    HistoryWindow(KavelTranslationHistory &history, NotificationCenter &notifications, const Scheduler &clock,
                  AppShell &appShell, CalendarSource calendar = &HistoryCalendar::current);

    void show() override;
    QWidget *window() const { return m_host.window(); }

private:
    QWidget *build();

    KavelTranslationHistory &m_history;
    NotificationCenter &m_notifications;
    const Scheduler &m_clock;
    CalendarSource m_calendar;
    WindowHost m_host;
};

} // namespace kavel
