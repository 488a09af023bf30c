/*
 * Wraps libsodium and Qt hashing for the server's secrets: random tokens and their SHA-256
 * digests, Argon2id password strings, and compact tokens signed with HMAC-SHA256 in URL-safe
 * unpadded base64. initialize() must succeed before the libsodium calls are used.
 */
#include "devserver/Secrets.h"

#include <QCryptographicHash>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QUuid>

#include <sodium.h>

#include <array>

namespace kavel::devserver::Secrets {

bool initialize()
{
    // sodium_init returns 0 on first start and 1 when already started, so repeated calls still
    // report success.
    return sodium_init() >= 0;
}

QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

std::optional<QByteArray> fromBase64Url(const QByteArray &text)
{
    // A character outside the URL-safe alphabet makes decoding fail instead of being skipped.
    auto decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return decoded.decoded;
}

QString randomToken()
{
    std::array<unsigned char, 32> bytes {};
    randombytes_buf(bytes.data(), bytes.size());
    // 32 bytes encode to 43 characters once padding is dropped.
    return QString::fromLatin1(
        base64Url(QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()))));
}

QString randomUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString tokenDigest(const QString &token)
{
    // Unsalted, so a token always maps to the same 64-character hex digest and can be looked up by
    // it.
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QString> hashPassword(const QString &password)
{
    const QByteArray utf8 = password.toUtf8();
    std::array<char, crypto_pwhash_STRBYTES> out {};
    if (crypto_pwhash_str(out.data(), utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0) {
        return std::nullopt;
    }
    // The hash string is NUL-terminated inside the buffer; a failed hash, such as when memory runs
    // out, gives nothing.
    return QString::fromLatin1(out.data());
}

bool verifyPassword(const QString &password, const QString &storedHash)
{
    const QByteArray utf8 = password.toUtf8();
    const QByteArray stored = storedHash.toLatin1();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size()))
        == 0;
}

QString signCompact(const QByteArray &payloadJson, const QByteArray &key)
{
    const QByteArray head
        = base64Url(QByteArrayLiteral(R"({"alg":"HS256","typ":"JWT"})")) + '.' + base64Url(payloadJson);
    const QByteArray signature = QMessageAuthenticationCode::hash(head, key, QCryptographicHash::Sha256);
    return QString::fromLatin1(head + '.' + base64Url(signature));
}

std::optional<QByteArray> verifyCompact(const QString &token, const QByteArray &key)
{
    const QByteArray bytes = token.toLatin1();
    const QList<QByteArray> parts = bytes.split('.');
    if (parts.size() != 3) {
        return std::nullopt;
    }
    // The MAC is recomputed over the first two parts exactly as received, not re-encoded.
    const QByteArray expected
        = QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], key, QCryptographicHash::Sha256);
    const auto signature = fromBase64Url(parts[2]);
    // The length check comes first because sodium_memcmp compares a fixed count of bytes, in time
    // independent of where they differ.
    if (!signature || signature->size() != expected.size()
        || sodium_memcmp(signature->constData(), expected.constData(), static_cast<size_t>(expected.size())) != 0) {
        return std::nullopt;
    }
    // Still nothing when the payload's base64 is invalid.
    return fromBase64Url(parts[1]);
}

} // namespace kavel::devserver::Secrets
