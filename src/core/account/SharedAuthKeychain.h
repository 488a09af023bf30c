#pragma once

#include "core/account/AuthError.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>

namespace kavel {

class Keychain;

// What a look-up found: the item's bytes, or nothing when there is no such item. (A struct rather
// than an optional: g++ 12 cannot compare a coroutine handle whose result holds an optional QByteArray.)
struct KeychainLookup
{
    std::optional<QByteArray> data;
};

// Generic-password items under a shared access group, falling back to the application's own
// keychain space when the group is out of reach. An operation keeps what it needs, so it may
// outlive this object (the keychain itself lives for the process).
class SharedAuthKeychain
{
public:
    SharedAuthKeychain(Keychain &keychain, QString service, QString accessGroup);

    // Statuses after which an operation is repeated once without the access group.
    static bool isRetryableStatus(int status);

    // Replaces the value under the key.
    QCoro::Task<std::expected<void, AuthError>> store(const QByteArray &data, const QString &key) const;
    // The value under the key, or nothing when there is no such item.
    QCoro::Task<std::expected<KeychainLookup, AuthError>> retrieve(const QString &key) const;
    // Deleting a missing item succeeds.
    QCoro::Task<std::expected<void, AuthError>> remove(const QString &key) const;

    QVariantMap writeQuery(const QString &key, const QByteArray &value, bool includeAccessGroup) const;
    QVariantMap readQuery(const QString &key, bool includeAccessGroup) const;
    QVariantMap deleteQuery(const QString &key, bool includeAccessGroup) const;

    const QString &service() const { return m_service; }
    const QString &accessGroup() const { return m_accessGroup; }

private:
    QVariantMap baseQuery(const QString &key, bool includeAccessGroup) const;
    static QCoro::Task<std::expected<void, AuthError>> storeIn(Keychain &keychain, QVariantMap withGroup,
                                                               QVariantMap withoutGroup, QVariantMap removeWithGroup,
                                                               QVariantMap removeWithoutGroup);
    static QCoro::Task<std::expected<KeychainLookup, AuthError>> retrieveFrom(Keychain &keychain, QVariantMap withGroup,
                                                                              QVariantMap withoutGroup);
    static QCoro::Task<std::expected<void, AuthError>> removeFrom(Keychain &keychain, QVariantMap withGroup,
                                                                  QVariantMap withoutGroup);

    Keychain &m_keychain;
    QString m_service;
    QString m_accessGroup;
};

} // namespace kavel
