#pragma once

#include "core/account/SharedAuthKeychain.h"

namespace kavel {

// The hosted client's session storage: one keychain item per key, in the shared access group.
class SharedAuthLocalStorage
{
public:
    explicit SharedAuthLocalStorage(SharedAuthKeychain keychain)
        : m_keychain(std::move(keychain))
    { }

    QCoro::Task<std::expected<void, AuthError>> store(const QString &key, const QByteArray &value) const
    {
        return m_keychain.store(value, key);
    }
    QCoro::Task<std::expected<KeychainLookup, AuthError>> retrieve(const QString &key) const
    {
        return m_keychain.retrieve(key);
    }
    QCoro::Task<std::expected<void, AuthError>> remove(const QString &key) const { return m_keychain.remove(key); }

private:
    SharedAuthKeychain m_keychain;
};

} // namespace kavel
