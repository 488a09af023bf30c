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

    std::expected<void, AuthError> store(const QString &key, const QByteArray &value)
    {
        return m_keychain.store(value, key);
    }
    std::expected<std::optional<QByteArray>, AuthError> retrieve(const QString &key)
    {
        return m_keychain.retrieve(key);
    }
    std::expected<void, AuthError> remove(const QString &key) { return m_keychain.remove(key); }

private:
    SharedAuthKeychain m_keychain;
};

} // namespace kavel
