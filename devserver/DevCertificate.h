#pragma once

#include <QString>

#include <expected>

namespace kavel::devserver {

// A self-signed certificate for 127.0.0.1 and localhost, made once with the openssl tool.
namespace DevCertificate {

// Creates the certificate and key unless both files exist already.
std::expected<void, QString> ensure(const QString &certificatePath, const QString &keyPath);

} // namespace DevCertificate

} // namespace kavel::devserver
