#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace kavel {

struct Notification
{
    QString name;
    QPointer<QObject> sender;
    QVariantMap userInfo;
};

using ObserverToken = quint64;

// Process-wide named notifications. Observers always run on the thread that owns the centre
// (the main thread); a post from another thread is queued there.
class NotificationCenter : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const Notification &)>;

    explicit NotificationCenter(QObject *parent = nullptr);

    // The process's default centre.
    static NotificationCenter &shared();

    // Calls handler for every post of name while context lives.
    ObserverToken addObserver(const QString &name, QObject *context, Handler handler);
    void removeObserver(ObserverToken token);
    void post(const QString &name, QObject *sender = nullptr, const QVariantMap &userInfo = {});

private:
    struct Observer
    {
        QString name;
        QPointer<QObject> context;
        Handler handler;
    };

    void deliver(const Notification &notification);

    QHash<ObserverToken, Observer> m_observers;
    ObserverToken m_nextToken = 1;
};

} // namespace kavel
