/*
 * A Workspace whose answers come straight from public fields a test fills in. It records each URL
 * it is asked to open and lets the test emit the sleep and wake signals whenever it likes.
 */
#pragma once

#include "core/ports/Workspace.h"

#include <QHash>
#include <QList>

namespace kavel::testing {

// A desktop whose frontmost application and running applications a test sets.
class FakeWorkspace : public Workspace
{
    Q_OBJECT

public:
    using Workspace::Workspace;

    std::optional<qint64> frontmostPid;
    QHash<qint64, RunningApplication> running;
    qint64 ownPid = 4242;
    QList<QUrl> openedUrls;
    bool canOpenUrls = true;

    std::optional<qint64> frontmostApplicationPid() const override { return frontmostPid; }
    std::optional<RunningApplication> runningApplication(qint64 pid) const override
    {
        const auto it = running.constFind(pid);
        // A pid missing from running gives nullopt, the answer for a process that is gone.
        return it == running.cend() ? std::nullopt : std::optional<RunningApplication>(*it);
    }
    qint64 ownProcessIdentifier() const override { return ownPid; }
    bool openUrl(const QUrl &url) override
    {
        openedUrls.append(url);
        // The URL is recorded even when canOpenUrls makes the call report failure.
        return canOpenUrls;
    }

    void simulateSleep() { Q_EMIT willSleep(); }
    void simulateWake() { Q_EMIT didWake(); }
};

} // namespace kavel::testing
