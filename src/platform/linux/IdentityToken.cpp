/*
 * Splits a JWT into its three dot-separated parts and reads the claims from the middle part, which
 * is base64url-encoded JSON.
 */
#include "platform/linux/IdentityToken.h"

#include <QStringList>

#include <nlohmann/json.hpp>

namespace kavel {

namespace {

// A claim that is missing, is not a string or is empty counts as absent.
std::optional<QString> text(const nlohmann::json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string() || it->get_ref<const std::string &>().empty()) {
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

std::optional<IdentityTokenClaims> IdentityTokenClaims::decode(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        return std::nullopt;
    }
    // Decoding aborts on any character outside the base64url alphabet instead of skipping it, so a
    // damaged payload gives nothing.
    const auto decoded = QByteArray::fromBase64Encoding(
        parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    const nlohmann::json payload = nlohmann::json::parse(
        decoded.decoded.constData(), decoded.decoded.constData() + decoded.decoded.size(), nullptr, false);
    if (!payload.is_object()) {
        return std::nullopt;
    }
    IdentityTokenClaims claims;
    // A token without "sub" still decodes, with an empty subject.
    claims.subject = text(payload, "sub").value_or(QString());
    claims.email = text(payload, "email");
    claims.name = text(payload, "name");
    claims.givenName = text(payload, "given_name");
    claims.familyName = text(payload, "family_name");
    claims.nonce = text(payload, "nonce");
    return claims;
}

} // namespace kavel
