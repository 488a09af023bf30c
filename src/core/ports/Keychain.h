#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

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

struct KeychainReadResult
{
    int status = KeychainStatus::itemNotFound;
    std::optional<QByteArray> data;
};

// Generic-password items addressed by attribute queries ("service", "account", "accessGroup", "data").
class Keychain
{
public:
    virtual ~Keychain() = default;

    virtual int add(const QVariantMap &attributes) = 0;
    virtual KeychainReadResult copyMatching(const QVariantMap &query) = 0;
    virtual int remove(const QVariantMap &query) = 0;
};

} // namespace kavel
