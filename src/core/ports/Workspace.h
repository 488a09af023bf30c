#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace kavel {

struct RunningApplication
{
    qint64 processIdentifier = 0;
    QString bundleIdentifier; // the desktop entry id on Linux
    QString localizedName;
};

// The desktop around the application: the frontmost application, URLs, sleep and wake.
class Workspace : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~Workspace() override = default;

    // The process identifier of the application the user works in, when known.
    virtual std::optional<qint64> frontmostApplicationPid() const = 0;
    // A running application by process identifier.
    virtual std::optional<RunningApplication> runningApplication(qint64 pid) const = 0;
    // This process's own identifier.
    virtual qint64 ownProcessIdentifier() const = 0;
    // Opens a URL with the user's preferred handler; false when nothing could open it.
    virtual bool openUrl(const QUrl &url) = 0;

Q_SIGNALS:
    void willSleep();
    void didWake();
};

} // namespace kavel
