#pragma once

#include "core/ports/Workspace.h"

struct xcb_connection_t;

namespace kavel {

class Logger;

// The desktop over X11 and D-Bus: the frontmost application from the window manager's active
// window and its _NET_WM_PID (without a window manager, the input focus window walked up to the
// first window that names its process), running applications from /proc, URLs through the
// desktop's handler, and sleep and wake from logind's PrepareForSleep.
class X11Workspace : public Workspace
{
    Q_OBJECT

public:
    explicit X11Workspace(Logger &logger, QObject *parent = nullptr);
    ~X11Workspace() override;

    std::optional<qint64> frontmostApplicationPid() const override;
    std::optional<RunningApplication> runningApplication(qint64 pid) const override;
    qint64 ownProcessIdentifier() const override;
    bool openUrl(const QUrl &url) override;

private Q_SLOTS:
    // Connected by name: D-Bus signals have no pointer-to-member form.
    void onPrepareForSleep(bool sleeping);

private:
    std::optional<quint32> windowProperty(quint32 window, quint32 property, quint32 type) const;
    std::optional<qint64> pidOfWindowOrAncestor(quint32 window) const;

    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    quint32 m_activeWindowAtom = 0;
    quint32 m_pidAtom = 0;
};

} // namespace kavel
