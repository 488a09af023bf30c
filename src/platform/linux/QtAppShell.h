#pragma once

#include "core/ports/AppShell.h"

namespace kavel {

// The application as a tray program: no window keeps it alive; "regular" while a panel is shown.
class QtAppShell : public AppShell
{
public:
    void setActivationPolicy(ActivationPolicy policy) override;
    ActivationPolicy activationPolicy() const override { return m_policy; }
    void activateIgnoringOtherApps() override;
    void terminate(int status) override;

private:
    ActivationPolicy m_policy = ActivationPolicy::regular;
};

} // namespace kavel
