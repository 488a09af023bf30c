#pragma once

#include "core/account/ExternalAuthProvider.h"
#include "core/account/User.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>

// The small value records of the account subsystem and their JSON forms.
namespace kavel {

// The result of a successful sign-in; the token is the bearer token of backend calls.
struct AuthSession
{
    ExternalAuthProvider provider = ExternalAuthProvider::developmentMock;
    QString token;
    User user;

    static std::expected<AuthSession, QString> fromJsonValue(const nlohmann::json &json, const QDateTime &decodingTime);
    nlohmann::json toJsonValue() const;

    friend bool operator==(const AuthSession &, const AuthSession &) = default;
};

// The record kept in the legacy keychain item.
struct PersistedAuthSession
{
    ExternalAuthProvider provider = ExternalAuthProvider::developmentMock;
    QString token;

    static std::expected<PersistedAuthSession, QString> fromJsonValue(const nlohmann::json &json, const QDateTime &);
    nlohmann::json toJsonValue() const;

    friend bool operator==(const PersistedAuthSession &, const PersistedAuthSession &) = default;
};

// Success body of the development sign-in endpoints.
struct AuthResponse
{
    User user;
    QString token;

    static std::expected<AuthResponse, QString> fromJsonValue(const nlohmann::json &json,
                                                              const QDateTime &decodingTime);
    nlohmann::json toJsonValue() const;
};

// Body of "/auth/me": the user and, when the backend knows it, how the user signed in.
struct AuthenticatedUserResponse
{
    User user;
    std::optional<QString> authProvider;

    static std::expected<AuthenticatedUserResponse, QString> fromJsonValue(const nlohmann::json &json,
                                                                           const QDateTime &decodingTime);
};

// What the provider session manager hands back after a sign-in or restore.
struct ProviderAuthSession
{
    ExternalAuthProvider provider = ExternalAuthProvider::apple;
    QString accessToken;

    friend bool operator==(const ProviderAuthSession &, const ProviderAuthSession &) = default;
};

// What is remembered about an Apple user between sign-ins.
struct AppleSignInProfile
{
    std::optional<QString> email;
    std::optional<QString> username;

    static std::expected<AppleSignInProfile, QString> fromJsonValue(const nlohmann::json &json, const QDateTime &);
    nlohmann::json toJsonValue() const;

    friend bool operator==(const AppleSignInProfile &, const AppleSignInProfile &) = default;
};

} // namespace kavel
