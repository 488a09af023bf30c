/*
 * Simulates key monitoring. Handlers register under tokens taken from one shared counter.
 * pressGlobal and pressLocal then call every handler of their kind in token order. Global
 * registration fails while refuseGlobalMonitor is set.
 */
#pragma once

#include "core/ports/KeyEventSource.h"

#include <QMap>

namespace kavel::testing {

// Delivers key-downs a test injects to the registered monitors.
class FakeKeyEventSource : public KeyEventSource
{
public:
    bool refuseGlobalMonitor = false;

    std::optional<KeyMonitorToken> addGlobalMonitor(std::function<void(const KeyEvent &)> handler) override
    {
        if (refuseGlobalMonitor) {
            return std::nullopt;
        }
        // Global and local monitors draw on the same counter, so tokens never collide and
        // removeMonitor can try both maps.
        const KeyMonitorToken token = m_next++;
        m_global.insert(token, std::move(handler));
        return token;
    }
    KeyMonitorToken addLocalMonitor(std::function<bool(const KeyEvent &)> handler) override
    {
        const KeyMonitorToken token = m_next++;
        m_local.insert(token, std::move(handler));
        return token;
    }
    void removeMonitor(KeyMonitorToken token) override
    {
        m_global.remove(token);
        m_local.remove(token);
    }

    // A key-down sent to another application.
    void pressGlobal(const KeyEvent &event)
    {
        // Looping over a copy lets a handler add or remove monitors during delivery without
        // breaking the iteration.
        const auto handlers = m_global;
        for (const auto &handler : handlers) {
            handler(event);
        }
    }
    // A key-down sent to this application's window; true when a monitor swallowed it.
    bool pressLocal(const KeyEvent &event)
    {
        const auto handlers = m_local;
        bool swallowed = false;
        for (const auto &handler : handlers) {
            // The handler is called before the or, so every local monitor sees the event even
            // after an earlier one swallowed it.
            swallowed = handler(event) || swallowed;
        }
        return swallowed;
    }

    int globalMonitorCount() const { return m_global.size(); }
    int localMonitorCount() const { return m_local.size(); }

private:
    KeyMonitorToken m_next = 1;
    QMap<KeyMonitorToken, std::function<void(const KeyEvent &)>> m_global;
    QMap<KeyMonitorToken, std::function<bool(const KeyEvent &)>> m_local;
};

} // namespace kavel::testing
