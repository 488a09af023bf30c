/*
 * Decodes and encodes the account records as JSON objects. Each fromJsonValue returns either the
 * record or a QString naming the first missing or malformed member. Members are checked in a fixed
 * order and decoding stops at the first failure, so the error names only one field. Two file-local
 * helpers share the provider and user decoding. The provider text must match a known raw value,
 * and the user object goes to User::fromJsonValue with the caller's decoding time.
 */
#include "core/account/AuthModels.h"

#include "core/account/JsonFields.h"

namespace kavel {

namespace {

// Fails with requiredString's own error, or with "Unknown provider" quoting the raw text:
// "provider": "foo" gives Unknown provider "foo".
std::expected<ExternalAuthProvider, QString> requiredProvider(const nlohmann::json &json)
{
    auto raw = JsonFields::requiredString(json, "provider");
    if (!raw) {
        return std::unexpected(raw.error());
    }
    if (auto provider = ExternalAuthProviders::fromRawValue(*raw)) {
        return *provider;
    }
    return std::unexpected(QStringLiteral("Unknown provider \"%1\"").arg(*raw));
}

// Only the member's presence is checked here. Its type and contents are left to
// User::fromJsonValue, whose error is passed back unchanged.
std::expected<User, QString> requiredUser(const nlohmann::json &json, const QDateTime &decodingTime)
{
    const auto it = json.find("user");
    if (it == json.end()) {
        return std::unexpected(QStringLiteral("Missing member \"user\""));
    }
    return User::fromJsonValue(*it, decodingTime);
}

} // namespace

// The order provider, token, user decides which error is reported when several members are bad.
std::expected<AuthSession, QString> AuthSession::fromJsonValue(const nlohmann::json &json,
                                                               const QDateTime &decodingTime)
{
    auto provider = requiredProvider(json);
    if (!provider) {
        return std::unexpected(provider.error());
    }
    auto token = JsonFields::requiredString(json, "token");
    if (!token) {
        return std::unexpected(token.error());
    }
    auto user = requiredUser(json, decodingTime);
    if (!user) {
        return std::unexpected(user.error());
    }
    return AuthSession { *provider, *token, *user };
}

nlohmann::json AuthSession::toJsonValue() const
{
    return { { "provider", JsonFields::toStd(ExternalAuthProviders::rawValue(provider)) },
             { "token", JsonFields::toStd(token) },
             { "user", user.toJsonValue() } };
}

// The decoding time is unused because the record holds no user. Members other than provider and
// token are never read, so a full AuthSession object also decodes as this record.
std::expected<PersistedAuthSession, QString> PersistedAuthSession::fromJsonValue(const nlohmann::json &json,
                                                                                 const QDateTime &)
{
    auto provider = requiredProvider(json);
    if (!provider) {
        return std::unexpected(provider.error());
    }
    auto token = JsonFields::requiredString(json, "token");
    if (!token) {
        return std::unexpected(token.error());
    }
    return PersistedAuthSession { *provider, *token };
}

nlohmann::json PersistedAuthSession::toJsonValue() const
{
    return { { "provider", JsonFields::toStd(ExternalAuthProviders::rawValue(provider)) },
             { "token", JsonFields::toStd(token) } };
}

// Unlike AuthSession, the user is checked before the token, and no provider is read.
std::expected<AuthResponse, QString> AuthResponse::fromJsonValue(const nlohmann::json &json,
                                                                 const QDateTime &decodingTime)
{
    auto user = requiredUser(json, decodingTime);
    if (!user) {
        return std::unexpected(user.error());
    }
    auto token = JsonFields::requiredString(json, "token");
    if (!token) {
        return std::unexpected(token.error());
    }
    return AuthResponse { *user, *token };
}

nlohmann::json AuthResponse::toJsonValue() const
{
    return { { "user", user.toJsonValue() }, { "token", JsonFields::toStd(token) } };
}

// "auth" is optional: absent or null leaves authProvider empty, but any other non-object value
// fails. The provider is kept as raw text here; AuthService::bootstrapAuthenticatedUser maps it to
// an ExternalAuthProvider and ignores values it does not know.
std::expected<AuthenticatedUserResponse, QString>
AuthenticatedUserResponse::fromJsonValue(const nlohmann::json &json, const QDateTime &decodingTime)
{
    auto user = requiredUser(json, decodingTime);
    if (!user) {
        return std::unexpected(user.error());
    }
    // Starting from nullopt means a missing "auth" member needs no extra branch.
    AuthenticatedUserResponse response { *user, std::nullopt };
    const auto auth = json.find("auth");
    if (auth != json.end() && !auth->is_null()) {
        if (!auth->is_object()) {
            return std::unexpected(QStringLiteral("Member \"auth\" is not an object"));
        }
        auto provider = JsonFields::optionalString(*auth, "provider");
        if (!provider) {
            return std::unexpected(provider.error());
        }
        // *provider is itself optional, so an "auth" object without "provider" also leaves
        // authProvider empty.
        response.authProvider = *provider;
    }
    return response;
}

// Both members may be absent, but a present member of the wrong type still fails through
// optionalString.
std::expected<AppleSignInProfile, QString> AppleSignInProfile::fromJsonValue(const nlohmann::json &json,
                                                                             const QDateTime &)
{
    auto email = JsonFields::optionalString(json, "email");
    if (!email) {
        return std::unexpected(email.error());
    }
    auto username = JsonFields::optionalString(json, "username");
    if (!username) {
        return std::unexpected(username.error());
    }
    return AppleSignInProfile { *email, *username };
}

nlohmann::json AppleSignInProfile::toJsonValue() const
{
    // Starting from object() makes a profile with both fields empty encode as {} rather than as
    // JSON null.
    nlohmann::json json = nlohmann::json::object();
    JsonFields::putOptionalString(json, "email", email);
    JsonFields::putOptionalString(json, "username", username);
    return json;
}

} // namespace kavel
