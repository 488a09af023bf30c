#pragma once

#include "core/account/AuthError.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <expected>
#include <optional>

namespace kavel {

class Keychain;

// Generic-password items under a shared access group, falling back to the application's own
// keychain space when the group is out of reach.
class SharedAuthKeychain
{
public:
    SharedAuthKeychain(Keychain &keychain, QString service, QString accessGroup);

    // Statuses after which an operation is repeated once without the access group.
    static bool isRetryableStatus(int status);

    // Replaces the value under the key.
    std::expected<void, AuthError> store(const QByteArray &data, const QString &key);
    // The value under the key, or nothing when there is no such item.
    std::expected<std::optional<QByteArray>, AuthError> retrieve(const QString &key);
    // Deleting a missing item succeeds.
    std::expected<void, AuthError> remove(const QString &key);

    QVariantMap writeQuery(const QString &key, const QByteArray &value, bool includeAccessGroup) const;
    QVariantMap readQuery(const QString &key, bool includeAccessGroup) const;
    QVariantMap deleteQuery(const QString &key, bool includeAccessGroup) const;

    const QString &service() const { return m_service; }
    const QString &accessGroup() const { return m_accessGroup; }

private:
    QVariantMap baseQuery(const QString &key, bool includeAccessGroup) const;

    Keychain &m_keychain;
    QString m_service;
    QString m_accessGroup;
};

} // namespace kavel
