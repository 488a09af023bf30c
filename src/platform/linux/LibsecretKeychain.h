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
    explicit LibsecretKeychain(Logger &logger, const QString &schemaName = QStringLiteral("app.kavel.Keychain"));
    ~LibsecretKeychain() override;

    // How long one Secret Service call may take.
    static constexpr std::chrono::milliseconds callTimeout { 5000 };

    int add(const QVariantMap &attributes) override;
    KeychainReadResult copyMatching(const QVariantMap &query) override;
    int remove(const QVariantMap &query) override;

    struct Schema;

private:
    int failed(const char *operation, const QString &message);

    Logger &m_logger;
    std::unique_ptr<Schema> m_schema;
};

} // namespace kavel
