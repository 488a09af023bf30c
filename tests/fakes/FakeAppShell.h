/*
 * Records what the application asks of the desktop. The activation policy starts as regular, and
 * policy changes and activations are counted. terminate only stores its status, so the test
 * process keeps running.
 */
#pragma once

#include "core/ports/AppShell.h"

#include <optional>

namespace kavel::testing {

// Records what the application asked of the desktop.
class FakeAppShell : public AppShell
{
public:
    void setActivationPolicy(ActivationPolicy policy) override
    {
        m_policy = policy;
        ++policyChanges;
    }
    ActivationPolicy activationPolicy() const override { return m_policy; }
    void activateIgnoringOtherApps() override { ++activations; }
    void terminate(int status) override { terminatedWith = status; }

    int policyChanges = 0;
    int activations = 0;
    std::optional<int> terminatedWith;

private:
    ActivationPolicy m_policy = ActivationPolicy::regular;
};

} // namespace kavel::testing
