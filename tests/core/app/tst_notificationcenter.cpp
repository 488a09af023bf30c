/*
 * Tests NotificationCenter's delivery of posts by name to observers that are still alive.
 * Observers can be removed by their token, and an observer ends when its context object is
 * destroyed. An observer may remove itself inside its own callback. A post made on another thread
 * is queued and delivered on the main thread. Each test builds its own center and collects what
 * the observers see in local variables captured by reference.
 */
#include "core/app/NotificationCenter.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

using kavel::Notification;
using kavel::NotificationCenter;

class TestNotificationCenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deliversByNameToLiveObservers()
    {
        NotificationCenter center;
        QStringList seen;
        auto context = std::make_unique<QObject>();
        center.addObserver(QStringLiteral("A.one"), context.get(), [&](const Notification &n) {
            seen.append(n.name + u':' + n.userInfo.value(QStringLiteral("text")).toString());
        });
        const auto token = center.addObserver(QStringLiteral("A.two"), &center, [&](const Notification &n) {
            seen.append(n.name + (n.sender ? QStringLiteral(" from sender") : QString()));
        });

        // The first post carries userInfo, so the first observer records "A.one:hi". The A.two
        // post passes a sender, so the second observer adds " from sender". Nobody observes
        // A.three, so that post adds nothing.
        center.post(QStringLiteral("A.one"), nullptr, { { QStringLiteral("text"), QStringLiteral("hi") } });
        center.post(QStringLiteral("A.two"), context.get());
        center.post(QStringLiteral("A.three"));
        // Once the token is removed and the context is destroyed, the later A.two and A.one posts
        // reach no one, so the list stays at two entries.
        center.removeObserver(token);
        center.post(QStringLiteral("A.two"));
        context.reset(); // an observer ends with its context
        center.post(QStringLiteral("A.one"));

        QCOMPARE(seen, (QStringList { QStringLiteral("A.one:hi"), QStringLiteral("A.two from sender") }));
    }

    void observerMayRemoveItselfWhileRunning()
    {
        NotificationCenter center;
        int calls = 0;
        kavel::ObserverToken token = 0;
        // The callback captures token by reference, and the value is only assigned after
        // addObserver returns, so the callback sees the real token when it runs. The second post
        // checks that the removal took effect.
        token = center.addObserver(QStringLiteral("X"), &center, [&](const Notification &) {
            ++calls;
            center.removeObserver(token);
        });
        center.post(QStringLiteral("X"));
        center.post(QStringLiteral("X"));
        QCOMPARE(calls, 1);
    }

    void postsFromAnotherThreadArriveOnTheMainThread()
    {
        NotificationCenter center;
        QThread *deliveredOn = nullptr;
        int calls = 0;
        center.addObserver(QStringLiteral("Worker.done"), &center, [&](const Notification &) {
            deliveredOn = QThread::currentThread();
            ++calls;
        });
        QThread *worker = QThread::create([&center] { center.post(QStringLiteral("Worker.done")); });
        worker->start();
        QVERIFY(worker->wait(5000));
        // wait() has returned, so the post has finished on the worker, yet nothing has run.
        // QTRY_COMPARE then spins the event loop until the queued delivery arrives.
        QCOMPARE(calls, 0); // queued, not run on the worker
        QTRY_COMPARE(calls, 1);
        QCOMPARE(deliveredOn, QThread::currentThread());
        delete worker;
    }
};

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_notificationcenter.moc"
