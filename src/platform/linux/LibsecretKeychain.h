#pragma once

#include "core/ports/Keychain.h"

#include <QByteArray>

#include <chrono>
#include <memory>

namespace kavel {

class Logger;

// Generic-password items in the Secret Service (GNOME Keyring, KWallet) through libsecret, with
// the attributes service, account and accessGroup. There is no plain-file fall-back: without a
// Secret Service every operation fails. Every call is bounded, because a locked keyring may wait
// for a password prompt that never comes.
class LibsecretKeychain : public Keychain
{
public:
    // How long one Secret Service call may take.
    static constexpr std::chrono::milliseconds defaultCallTimeout { 5000 };

    explicit LibsecretKeychain(Logger &logger, const QString &schemaName = QStringLiteral("app.kavel.Keychain"),
                               std::chrono::milliseconds callTimeout = defaultCallTimeout);
    ~LibsecretKeychain() override;

    int add(const QVariantMap &attributes) override;
    KeychainReadResult copyMatching(const QVariantMap &query) override;
    int remove(const QVariantMap &query) override;

    struct Schema;

private:
    int failed(const char *operation, const QString &message);

    Logger &m_logger;
    std::chrono::milliseconds m_callTimeout;
    std::unique_ptr<Schema> m_schema;
};

} // namespace kavel
