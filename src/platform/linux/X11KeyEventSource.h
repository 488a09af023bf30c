#pragma once

#include "core/ports/KeyEventSource.h"

#include <QObject>
#include <QSet>

#include <map>

class QKeyEvent;
class QSocketNotifier;
struct xcb_connection_t;

namespace kavel {

class Logger;

// Key-downs over X11. Globally: a passive observer of XInput2 raw key events on the root window,
// so every key still reaches the focused application; the modifier state is tracked from the raw
// modifier presses and releases themselves, because asking the server for it when a key arrives
// races with the key. Locally: an application event filter that may swallow the key.
// Without an X display (Wayland without X11) global monitors are refused.
class X11KeyEventSource : public QObject, public KeyEventSource
{
    Q_OBJECT

public:
    explicit X11KeyEventSource(Logger &logger, QObject *parent = nullptr);
    ~X11KeyEventSource() override;

    bool isGlobalAvailable() const { return m_connection != nullptr; }

    std::optional<KeyMonitorToken> addGlobalMonitor(std::function<void(const KeyEvent &)> handler) override;
    KeyMonitorToken addLocalMonitor(std::function<bool(const KeyEvent &)> handler) override;
    void removeMonitor(KeyMonitorToken token) override;

    // An X server time (milliseconds, wrapping at 32 bits) as seconds since boot. X servers on
    // Linux count the monotonic clock, so global and local events of one press get one time.
    static double secondsSinceBoot(quint32 x11Time);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool connectToDisplay();
    void readEvents();
    void onRawKey(quint32 keycode, bool pressed, quint32 time);
    bool onLocalKey(const QKeyEvent &event);

    Logger &m_logger;
    xcb_connection_t *m_connection = nullptr;
    quint8 m_xinputOpcode = 0;
    QSocketNotifier *m_notifier = nullptr;
    QSet<quint32> m_held;
    KeyMonitorToken m_nextToken = 1;
    std::map<KeyMonitorToken, std::function<void(const KeyEvent &)>> m_global;
    std::map<KeyMonitorToken, std::function<bool(const KeyEvent &)>> m_local;
};

} // namespace kavel
