/*
 * Keeps named observers under increasing tokens and runs the matching ones on each post, in
 * registration order. Posts from the owning thread are delivered at once; posts from other threads
 * are queued onto its event loop.
 */
#include "core/app/NotificationCenter.h"

#include <QThread>

namespace kavel {

NotificationCenter::NotificationCenter(QObject *parent)
    : QObject(parent)
{ }

NotificationCenter &NotificationCenter::shared()
{
    static NotificationCenter center;
    return center;
}

ObserverToken NotificationCenter::addObserver(const QString &name, QObject *context, Handler handler)
{
    // Tokens start at 1 and only grow, so a removed token is never reused.
    const ObserverToken token = m_nextToken++;
    m_observers.insert(token, Observer { name, context, std::move(handler) });
    // The centre's own destruction needs no clean-up, and its members are gone by then.
    if (context && context != this) {
        connect(context, &QObject::destroyed, this, [this, token] { m_observers.remove(token); });
    }
    return token;
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    m_observers.remove(token);
}

void NotificationCenter::post(const QString &name, QObject *sender, const QVariantMap &userInfo)
{
    Notification notification { name, sender, userInfo };
    if (QThread::currentThread() == thread()) {
        deliver(notification);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, notification] { deliver(notification); }, Qt::QueuedConnection);
}

void NotificationCenter::deliver(const Notification &notification)
{
    // Observers may add or remove observers while running, so walk a snapshot of the tokens.
    QList<ObserverToken> tokens;
    for (auto it = m_observers.cbegin(); it != m_observers.cend(); ++it) {
        if (it->name == notification.name) {
            tokens.append(it.key());
        }
    }
    // QHash order is unspecified; sorting the tokens restores registration order.
    std::sort(tokens.begin(), tokens.end());
    for (ObserverToken token : tokens) {
        const auto it = m_observers.constFind(token);
        // An observer removed by an earlier handler in this same delivery is skipped.
        if (it == m_observers.cend()) {
            continue;
        }
        // The handler is copied because a handler removing itself would destroy the stored one
        // mid-call.
        const Handler handler = it->handler;
        handler(notification);
    }
}

} // namespace kavel
