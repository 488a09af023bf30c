/*
 * Stores, reads and deletes generic-password keychain items identified by service and account.
 * Each operation first runs with the shared access group and repeats once without it when the
 * status is retryable. The static coroutines touch only the keychain reference and the query
 * copies they were given.
 */
#include "core/account/SharedAuthKeychain.h"

#include "core/ports/Keychain.h"

namespace kavel {

SharedAuthKeychain::SharedAuthKeychain(Keychain &keychain, QString service, QString accessGroup)
    : m_keychain(keychain)
    , m_service(std::move(service))
    , m_accessGroup(std::move(accessGroup))
{ }

bool SharedAuthKeychain::isRetryableStatus(int status)
{
    // Only these two statuses trigger the fallback; any other failing status ends the operation
    // after the first attempt.
    return status == KeychainStatus::missingEntitlement || status == KeychainStatus::invalidOwnerEdit;
}

// The public operations build their queries now and hand them to coroutines that hold copies.
QCoro::Task<std::expected<void, AuthError>> SharedAuthKeychain::store(const QByteArray &data, const QString &key) const
{
    return storeIn(m_keychain, writeQuery(key, data, true), writeQuery(key, data, false), deleteQuery(key, true),
                   deleteQuery(key, false));
}

QCoro::Task<std::expected<KeychainLookup, AuthError>> SharedAuthKeychain::retrieve(const QString &key) const
{
    return retrieveFrom(m_keychain, readQuery(key, true), readQuery(key, false));
}

QCoro::Task<std::expected<void, AuthError>> SharedAuthKeychain::remove(const QString &key) const
{
    return removeFrom(m_keychain, deleteQuery(key, true), deleteQuery(key, false));
}

QCoro::Task<std::expected<void, AuthError>> SharedAuthKeychain::storeIn(Keychain &keychain, QVariantMap withGroup,
                                                                        QVariantMap withoutGroup,
                                                                        QVariantMap removeWithGroup,
                                                                        QVariantMap removeWithoutGroup)
{
    // Deleting first turns store into a replacement, so the add does not meet the previous item.
    // The deletion's result is ignored, and a failure shows up only through the add's status.
    auto removal = removeFrom(keychain, std::move(removeWithGroup), std::move(removeWithoutGroup));
    (void)co_await removal;
    int status = co_await keychain.add(withGroup);
    // For example, a missingEntitlement status from the grouped add leads to a second add without
    // the group; if that add also fails, its status is the one reported.
    if (status != KeychainStatus::success && isRetryableStatus(status)) {
        status = co_await keychain.add(withoutGroup);
    }
    if (status != KeychainStatus::success) {
        co_return std::unexpected(AuthError::keychainError(QStringLiteral("Failed to save token: %1").arg(status)));
    }
    co_return {};
}

QCoro::Task<std::expected<KeychainLookup, AuthError>>
SharedAuthKeychain::retrieveFrom(Keychain &keychain, QVariantMap withGroup, QVariantMap withoutGroup)
{
    KeychainReadResult result = co_await keychain.copyMatching(withGroup);
    if (result.status != KeychainStatus::success && isRetryableStatus(result.status)) {
        result = co_await keychain.copyMatching(withoutGroup);
    }
    // This is checked after the fallback, so a missing item in either space gives an empty lookup
    // rather than an error.
    if (result.status == KeychainStatus::itemNotFound) {
        co_return KeychainLookup {};
    }
    if (result.status != KeychainStatus::success) {
        co_return std::unexpected(AuthError::keychainError(QStringLiteral("Token not found: %1").arg(result.status)));
    }
    // A success that carries no bytes counts as invalid, which keeps an empty lookup reserved for
    // a missing item.
    if (!result.data) {
        co_return std::unexpected(AuthError::keychainError(QStringLiteral("Invalid token data")));
    }
    co_return KeychainLookup { result.data };
}

QCoro::Task<std::expected<void, AuthError>> SharedAuthKeychain::removeFrom(Keychain &keychain, QVariantMap withGroup,
                                                                           QVariantMap withoutGroup)
{
    int status = co_await keychain.remove(withGroup);
    // A missing item is already the intended result, so it is excluded before the retry check and
    // treated as success below.
    if (status != KeychainStatus::success && status != KeychainStatus::itemNotFound && isRetryableStatus(status)) {
        status = co_await keychain.remove(withoutGroup);
    }
    if (status != KeychainStatus::success && status != KeychainStatus::itemNotFound) {
        co_return std::unexpected(AuthError::keychainError(QStringLiteral("Failed to delete token: %1").arg(status)));
    }
    co_return {};
}

QVariantMap SharedAuthKeychain::baseQuery(const QString &key, bool includeAccessGroup) const
{
    // Service and account together identify the item, so the same key under another service is a
    // different item.
    QVariantMap query {
        { KeychainAttribute::itemClass, QString(KeychainAttribute::genericPassword) },
        { KeychainAttribute::service, m_service },
        { KeychainAttribute::account, key },
    };
    if (includeAccessGroup) {
        query.insert(KeychainAttribute::accessGroup, m_accessGroup);
    }
    return query;
}

QVariantMap SharedAuthKeychain::writeQuery(const QString &key, const QByteArray &value, bool includeAccessGroup) const
{
    QVariantMap query = baseQuery(key, includeAccessGroup);
    query.insert(KeychainAttribute::data, value);
    // Makes the item readable once the device has been unlocked after boot, including while it is
    // locked again later.
    query.insert(KeychainAttribute::accessible, QString(KeychainAttribute::afterFirstUnlock));
    return query;
}

QVariantMap SharedAuthKeychain::readQuery(const QString &key, bool includeAccessGroup) const
{
    QVariantMap query = baseQuery(key, includeAccessGroup);
    query.insert(KeychainAttribute::returnData, true);
    // At most one match is requested, so the result is a single byte array.
    query.insert(KeychainAttribute::matchLimit, QString(KeychainAttribute::matchLimitOne));
    return query;
}

QVariantMap SharedAuthKeychain::deleteQuery(const QString &key, bool includeAccessGroup) const
{
    return baseQuery(key, includeAccessGroup);
}

} // namespace kavel
