/*
 * Keeps one running instance per session bus. establish() calls claim(), which exports the adaptor
 * at an object path derived from the application id and then asks for the bus name without
 * queueing. A loser unexports and calls handOver(), which sends Activate or Open to the name
 * holder in a blocking call of up to three seconds. In the holder, the adaptor forwards those
 * calls to activate() and open(), which emit signals. m_registered records that this process owns
 * the name, so the destructor releases it.
 */
#include "platform/linux/DBusSingleInstance.h"

#include "core/app/Logger.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace kavel {

namespace {

// Must match the adaptor's D-Bus interface name, since handOver addresses its calls to it.
const QString kApplicationInterface = QStringLiteral("org.freedesktop.Application");
// The running instance answers from its event loop; longer means it is hung.
constexpr int kHandOverTimeoutMs = 3000;

// org.freedesktop.Application, as launchers and a second Kavel call it.
class ApplicationAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // Parented to the instance; claim() exports it through ExportAdaptors at the instance's object
    // path.
    explicit ApplicationAdaptor(DBusSingleInstance *instance)
        : QDBusAbstractAdaptor(instance)
        , m_instance(instance)
    { }

public Q_SLOTS:
    // The platform-data map is ignored.
    void Activate(const QVariantMap &) { m_instance->activate(); }
    void Open(const QStringList &uris, const QVariantMap &) { m_instance->open(uris); }
    // Any action is treated as a plain activation; its name and parameters are ignored.
    void ActivateAction(const QString &, const QVariantList &, const QVariantMap &) { m_instance->activate(); }

private:
    DBusSingleInstance *m_instance;
};

} // namespace

DBusSingleInstance::DBusSingleInstance(Logger &logger, QString applicationId, QObject *parent)
    : QObject(parent)
    , m_logger(logger)
    , m_applicationId(std::move(applicationId))
{
    // Owned by this object as its QObject parent; no pointer is kept.
    new ApplicationAdaptor(this);
}

DBusSingleInstance::~DBusSingleInstance()
{
    // Only the name holder unregisters; a losing claim already removed its object.
    if (m_registered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(m_applicationId);
        bus.unregisterObject(objectPath());
    }
}

QString DBusSingleInstance::objectPath() const
{
    // Example: "org.example.my-app" becomes "/org.example.my-app", then "/org/example/my-app",
    // then "/org/example/my_app", since D-Bus object paths allow no '-'.
    QString path = QLatin1Char('/') + m_applicationId;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

bool DBusSingleInstance::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        m_logger.log(
            QStringLiteral("[DBusSingleInstance] Unavailable: no session bus; not guarding against a second instance"));
        // m_registered stays false, so nothing is released on destruction.
        return true;
    }
    if (!bus.registerObject(objectPath(), this, QDBusConnection::ExportAdaptors)) {
        m_logger.error(QStringLiteral("[DBusSingleInstance] Could not export %1").arg(objectPath()));
        // The process runs as the instance without taking the name, so no second launch can reach
        // it.
        return true;
    }
    // Without queueing: exactly one process gets the name, however many start at once.
    const auto reply = bus.interface()->registerService(m_applicationId, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    // Any other reply, or no valid reply, counts as losing the name.
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_registered = true;
        m_logger.log(QStringLiteral("[DBusSingleInstance] Available: this is the running instance"));
        return true;
    }
    // Unexported so only the holder serves the object path.
    bus.unregisterObject(objectPath());
    m_logger.log(QStringLiteral("[DBusSingleInstance] Another instance is running"));
    return false;
}

bool DBusSingleInstance::handOver(const QStringList &arguments)
{
    const QList<QUrl> urls = urlsIn(arguments);
    QDBusMessage call;
    // Without URLs this is a plain activation with an empty platform-data map; otherwise Open gets
    // the fully encoded URIs.
    if (urls.isEmpty()) {
        call = QDBusMessage::createMethodCall(m_applicationId, objectPath(), kApplicationInterface,
                                              QStringLiteral("Activate"));
        call << QVariantMap();
    } else {
        QStringList uris;
        for (const QUrl &url : urls) {
            uris.append(url.toString(QUrl::FullyEncoded));
        }
        call = QDBusMessage::createMethodCall(m_applicationId, objectPath(), kApplicationInterface,
                                              QStringLiteral("Open"));
        call << uris << QVariantMap();
    }
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kHandOverTimeoutMs);
    // An error reply or a time-out gives a non-reply message type, so answered is false.
    const bool answered = reply.type() == QDBusMessage::ReplyMessage;
    m_logger.log(
        answered
            ? QStringLiteral("[DBusSingleInstance] Handed %1 URL(s) to the running instance").arg(urls.size())
            : QStringLiteral("[DBusSingleInstance] The running instance did not answer: %1").arg(reply.errorMessage()));
    return answered;
}

DBusSingleInstance::Launch DBusSingleInstance::establish(const QStringList &arguments)
{
    // A second round only when the running instance ended between the claim and the hand-over.
    for (int round = 0; round < 2; ++round) {
        if (claim()) {
            return Launch::instance;
        }
        if (handOver(arguments)) {
            return Launch::handedOver;
        }
        // After a failed hand-over: if the name still has an owner, that owner is hung and this
        // launch is blocked; if not, it ended meanwhile and the loop claims again.
        const auto owner = QDBusConnection::sessionBus().interface()->servicePid(m_applicationId);
        if (owner.isValid()) {
            m_logger.error(QStringLiteral("[DBusSingleInstance] Kavel is already running (process %1) but does not "
                                          "answer; not starting a second one")
                               .arg(owner.value()));
            return Launch::blocked;
        }
    }
    // Reached when both rounds lost the claim and found no owner afterwards.
    m_logger.error(QStringLiteral("[DBusSingleInstance] Could not take over from the ending instance; not starting"));
    return Launch::blocked;
}

QList<QUrl> DBusSingleInstance::urlsIn(const QStringList &arguments)
{
    QList<QUrl> urls;
    // Starts at 1 to skip the program.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument.startsWith(QLatin1Char('-')) || !argument.contains(QLatin1Char(':'))) {
            continue;
        }
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && !url.isLocalFile()) {
            urls.append(url);
        }
    }
    return urls;
}

void DBusSingleInstance::activate()
{
    Q_EMIT activationRequested();
}

void DBusSingleInstance::open(const QStringList &uris)
{
    QList<QUrl> urls;
    for (const QString &uri : uris) {
        // Invalid URIs are dropped silently; the signal is sent only when at least one is valid.
        const QUrl url(uri, QUrl::StrictMode);
        if (url.isValid()) {
            urls.append(url);
        }
    }
    if (!urls.isEmpty()) {
        Q_EMIT urlsReceived(urls);
    }
}

} // namespace kavel

#include "DBusSingleInstance.moc"
