#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kavel::devserver {

// Random tokens, their stored digests, password hashes and HMAC-signed compact tokens.
namespace Secrets {

// Must run once before any other call; false when the crypto library cannot start.
bool initialize();

// 32 random bytes, URL-safe base64 without padding.
QString randomToken();
QString randomUuid();
// What the database keeps of a bearer or refresh token.
QString tokenDigest(const QString &token);

// Slow salted hash (Argon2id); the result embeds its salt and parameters.
std::optional<QString> hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &storedHash);

QByteArray base64Url(const QByteArray &bytes);
std::optional<QByteArray> fromBase64Url(const QByteArray &text);

// header.payload.signature with HMAC-SHA256 over the first two parts.
QString signCompact(const QByteArray &payloadJson, const QByteArray &key);
// The payload of a correctly signed compact token.
std::optional<QByteArray> verifyCompact(const QString &token, const QByteArray &key);

} // namespace Secrets

} // namespace kavel::devserver
