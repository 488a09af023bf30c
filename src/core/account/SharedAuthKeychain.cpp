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
    return status == KeychainStatus::missingEntitlement || status == KeychainStatus::invalidOwnerEdit;
}

std::expected<void, AuthError> SharedAuthKeychain::store(const QByteArray &data, const QString &key)
{
    (void)remove(key);
    int status = m_keychain.add(writeQuery(key, data, true));
    if (status != KeychainStatus::success && isRetryableStatus(status)) {
        status = m_keychain.add(writeQuery(key, data, false));
    }
    if (status != KeychainStatus::success) {
        return std::unexpected(AuthError::keychainError(QStringLiteral("Failed to save token: %1").arg(status)));
    }
    return {};
}

std::expected<std::optional<QByteArray>, AuthError> SharedAuthKeychain::retrieve(const QString &key)
{
    KeychainReadResult result = m_keychain.copyMatching(readQuery(key, true));
    if (result.status != KeychainStatus::success && isRetryableStatus(result.status)) {
        result = m_keychain.copyMatching(readQuery(key, false));
    }
    if (result.status == KeychainStatus::itemNotFound) {
        return std::optional<QByteArray>();
    }
    if (result.status != KeychainStatus::success) {
        return std::unexpected(AuthError::keychainError(QStringLiteral("Token not found: %1").arg(result.status)));
    }
    if (!result.data) {
        return std::unexpected(AuthError::keychainError(QStringLiteral("Invalid token data")));
    }
    return result.data;
}

std::expected<void, AuthError> SharedAuthKeychain::remove(const QString &key)
{
    int status = m_keychain.remove(deleteQuery(key, true));
    if (status != KeychainStatus::success && status != KeychainStatus::itemNotFound && isRetryableStatus(status)) {
        status = m_keychain.remove(deleteQuery(key, false));
    }
    if (status != KeychainStatus::success && status != KeychainStatus::itemNotFound) {
        return std::unexpected(AuthError::keychainError(QStringLiteral("Failed to delete token: %1").arg(status)));
    }
    return {};
}

QVariantMap SharedAuthKeychain::baseQuery(const QString &key, bool includeAccessGroup) const
{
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
    query.insert(KeychainAttribute::accessible, QString(KeychainAttribute::afterFirstUnlock));
    return query;
}

QVariantMap SharedAuthKeychain::readQuery(const QString &key, bool includeAccessGroup) const
{
    QVariantMap query = baseQuery(key, includeAccessGroup);
    query.insert(KeychainAttribute::returnData, true);
    query.insert(KeychainAttribute::matchLimit, QString(KeychainAttribute::matchLimitOne));
    return query;
}

QVariantMap SharedAuthKeychain::deleteQuery(const QString &key, bool includeAccessGroup) const
{
    return baseQuery(key, includeAccessGroup);
}

} // namespace kavel
