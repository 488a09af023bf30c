#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

namespace kavel {

// Status codes of keychain operations, with their stored meanings.
namespace KeychainStatus {
inline constexpr int success = 0;
inline constexpr int itemNotFound = -25300;
inline constexpr int duplicateItem = -25299;
inline constexpr int missingEntitlement = -34018;
inline constexpr int invalidOwnerEdit = -25243;
inline constexpr int notAvailable = -25291;
inline constexpr int invalidParameter = -50;
} // namespace KeychainStatus

// Attribute names of keychain queries and the fixed values they take.
namespace KeychainAttribute {
inline constexpr QLatin1StringView itemClass { "class" };
inline constexpr QLatin1StringView service { "service" };
inline constexpr QLatin1StringView account { "account" };
inline constexpr QLatin1StringView data { "data" };
inline constexpr QLatin1StringView accessible { "accessible" };
inline constexpr QLatin1StringView accessGroup { "accessGroup" };
inline constexpr QLatin1StringView returnData { "returnData" };
inline constexpr QLatin1StringView matchLimit { "matchLimit" };

inline constexpr QLatin1StringView genericPassword { "genericPassword" };
inline constexpr QLatin1StringView afterFirstUnlock { "afterFirstUnlock" };
inline constexpr QLatin1StringView matchLimitOne { "one" };
} // namespace KeychainAttribute

struct KeychainReadResult
{
    int status = KeychainStatus::itemNotFound;
    std::optional<QByteArray> data;
};

// Generic-password items addressed by attribute queries (see KeychainAttribute). A query without
// an access group matches items of any group the application can reach. The keychain may wait on
// its user (a locked keyring), so every operation completes later, on the caller's thread, and
// operations complete in the order they were started.
class Keychain
{
public:
    virtual ~Keychain() = default;

    virtual QCoro::Task<int> add(QVariantMap attributes) = 0;
    virtual QCoro::Task<KeychainReadResult> copyMatching(QVariantMap query) = 0;
    virtual QCoro::Task<int> remove(QVariantMap query) = 0;
};

} // namespace kavel
