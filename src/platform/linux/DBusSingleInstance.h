#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace kavel {

class Logger;

// One Kavel per user session. The first process owns the application's name on the session bus
// and serves org.freedesktop.Application; a later launch hands its URLs (sign-in callbacks the
// browser opened it with) or a plain activation to that process and exits.
class DBusSingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Launch { instance, handedOver, blocked };
    // EX_TEMPFAIL: a later start may work once the running instance answers or ends.
    static constexpr int alreadyRunningStatus = 75;

    DBusSingleInstance(Logger &logger, QString applicationId, QObject *parent = nullptr);
    ~DBusSingleInstance() override;

    // Takes the name; true when this process is the instance (also when there is no session bus,
    // since there is then nobody to hand over to).
    bool claim();
    // Gives the running instance the URLs among the arguments, or asks it to come forward when
    // there are none; true when it answered.
    bool handOver(const QStringList &arguments);

    // Claims the name, or hands this launch to the running instance. Blocked when that instance
    // holds the name but does not answer (hung or stopped): a second one must not run beside it.
    Launch establish(const QStringList &arguments);

    // The URLs among process arguments (the first argument, the program, is skipped).
    static QList<QUrl> urlsIn(const QStringList &arguments);

    // Called over D-Bus by a later launch.
    void activate();
    void open(const QStringList &uris);

Q_SIGNALS:
    void urlsReceived(const QList<QUrl> &urls);
    void activationRequested();

private:
    QString objectPath() const;

    Logger &m_logger;
    QString m_applicationId;
    bool m_registered = false;
};

} // namespace kavel
