/*
 * Makes sure a self-signed TLS certificate and private key exist, generating them with the openssl
 * command-line tool when either file is missing. The call blocks until openssl ends and returns
 * its merged output as the error text.
 */
#include "devserver/DevCertificate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace kavel::devserver::DevCertificate {

namespace {

constexpr int opensslWaitMs = 60'000;
constexpr int validityDays = 3650;

} // namespace

std::expected<void, QString> ensure(const QString &certificatePath, const QString &keyPath)
{
    // Both files must exist to skip generation; if only one does, openssl writes both again.
    if (QFileInfo::exists(certificatePath) && QFileInfo::exists(keyPath)) {
        return {};
    }
    QDir().mkpath(QFileInfo(certificatePath).absolutePath());
    QDir().mkpath(QFileInfo(keyPath).absolutePath());
    QProcess openssl;
    // Merging the channels puts openssl's error messages into readAll for the failure text.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-sha256"),
                    QStringLiteral("-days"), QString::number(validityDays), QStringLiteral("-subj"),
                    QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                    QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"), keyPath,
                    QStringLiteral("-out"), certificatePath });
    // Not finishing within 60 seconds, a crash or a non-zero exit code all count as failure.
    if (!openssl.waitForFinished(opensslWaitMs) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        return std::unexpected(QStringLiteral("openssl could not make a certificate: ")
                               + QString::fromLocal8Bit(openssl.readAll()).trimmed());
    }
    // The key stays readable by its owner only.
    QFile::setPermissions(keyPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return {};
}

} // namespace kavel::devserver::DevCertificate
