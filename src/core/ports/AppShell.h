#pragma once

namespace kavel {

// The application as the desktop sees it.
class AppShell
{
public:
    enum class ActivationPolicy { regular, accessory };

    virtual ~AppShell() = default;

    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    virtual ActivationPolicy activationPolicy() const = 0;
    // Brings the application's windows forward, taking focus from other applications.
    virtual void activateIgnoringOtherApps() = 0;
    // Ends the event loop with the given exit status.
    virtual void terminate(int status) = 0;
};

} // namespace kavel
