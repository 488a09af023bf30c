#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace kavel {

// One key-down, with the key code and modifier bits in the stored shortcut layout.
struct KeyEvent
{
    quint16 keyCode = 0;
    quint64 modifierFlags = 0;
    bool isARepeat = false;
    double timestamp = 0; // seconds since boot
};

using KeyMonitorToken = quint64;

// Observes key-downs: globally (other applications, observe only) or locally (own windows).
class KeyEventSource
{
public:
    virtual ~KeyEventSource() = default;

    // Watches key-downs sent to other applications; none when the system refuses.
    virtual std::optional<KeyMonitorToken> addGlobalMonitor(std::function<void(const KeyEvent &)> handler) = 0;
    // Watches key-downs sent to this application's windows; the handler returns true to swallow one.
    virtual KeyMonitorToken addLocalMonitor(std::function<bool(const KeyEvent &)> handler) = 0;
    // Ends a monitor; unknown tokens are ignored.
    virtual void removeMonitor(KeyMonitorToken token) = 0;
};

} // namespace kavel
