#pragma once

#include "core/ports/Keychain.h"

#include <QByteArray>
#include <QObject>
#include <QThreadPool>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

namespace kavel {

class Logger;

// Generic-password items in the Secret Service (GNOME Keyring, KWallet) through libsecret, with
// the attributes service, account and accessGroup. There is no plain-file fall-back: without a
// Secret Service every operation fails. Calls run one after another on a worker thread, so the
// interface never waits for them, and each is bounded, because a locked keyring may wait for a
// password prompt that never comes.
class LibsecretKeychain : public Keychain
{
public:
    // How long one Secret Service call may take.
    static constexpr std::chrono::milliseconds defaultCallTimeout { 5000 };

    explicit LibsecretKeychain(Logger &logger, const QString &schemaName = QStringLiteral("app.kavel.Keychain"),
                               std::chrono::milliseconds callTimeout = defaultCallTimeout);
    ~LibsecretKeychain() override;

    QCoro::Task<int> add(QVariantMap attributes) override;
    QCoro::Task<KeychainReadResult> copyMatching(QVariantMap query) override;
    QCoro::Task<int> remove(QVariantMap query) override;

    struct Schema;

private:
    // Suspends the caller while the work runs on the worker, and resumes it on its own thread
    // with the result.
    template<typename T> struct OnWorker
    {
        LibsecretKeychain *keychain;
        std::function<T()> work;
        T result {};

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> caller)
        {
            keychain->m_worker.start([this, caller] {
                result = work();
                QMetaObject::invokeMethod(
                    &keychain->m_callerThread, [caller] { caller.resume(); }, Qt::QueuedConnection);
            });
        }
        T await_resume() { return std::move(result); }
    };

    // On the worker thread.
    int addNow(const QVariantMap &attributes);
    KeychainReadResult copyMatchingNow(const QVariantMap &query);
    int removeNow(const QVariantMap &query);
    int failed(const char *operation, const QString &message);

    Logger &m_logger;
    std::chrono::milliseconds m_callTimeout;
    std::unique_ptr<Schema> m_schema;
    // One thread: operations reach the Secret Service in the order they were started.
    QThreadPool m_worker;
    // Lives on the thread that made the keychain; results are handed back there.
    QObject m_callerThread;
};

} // namespace kavel
