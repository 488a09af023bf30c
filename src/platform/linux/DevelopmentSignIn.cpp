/*
 * Reads two development settings from the host's environment once, when the object is built. The
 * first is a loopback identity-provider base URL that replaces Google's authorisation and token
 * endpoints. The second is a PEM certificate file whose certificates are kept for the caller. Each
 * problem is only logged and leaves the matching getter empty.
 */
#include "platform/linux/DevelopmentSignIn.h"

#include "core/app/Logger.h"
#include "core/backend/QtHttpTransport.h"
#include "core/ports/HostInfo.h"

namespace kavel {

namespace {

const QString kIdentityProviderKey = QStringLiteral("KAVEL_DEVELOPMENT_IDENTITY_PROVIDER");
const QString kCertificateKey = QStringLiteral("KAVEL_DEVELOPMENT_CERTIFICATE");

} // namespace

DevelopmentSignIn::DevelopmentSignIn(const HostInfo &host, Logger &logger)
{
    const QMap<QString, QString> environment = host.environment();
    const QString provider = environment.value(kIdentityProviderKey).trimmed();
    if (!provider.isEmpty()) {
        const QUrl base(provider.endsWith(QLatin1Char('/')) ? provider.chopped(1) : provider, QUrl::StrictMode);
        if (base.isValid() && QtHttpTransport::isLoopback(base)) {
            m_googleEndpoints = GoogleOAuthEndpoints { QUrl(base.toString() + QStringLiteral("/authorize")),
                                                       QUrl(base.toString() + QStringLiteral("/token")) };
            logger.log(QStringLiteral("[DevelopmentSignIn] Google sign-in goes to the development identity provider"));
        } else {
            logger.log(QStringLiteral("[DevelopmentSignIn] Ignoring %1: not a loopback URL").arg(kIdentityProviderKey));
        }
    }
    const QString certificatePath = environment.value(kCertificateKey).trimmed();
    if (!certificatePath.isEmpty()) {
        // An unreadable file, or one without PEM certificates, gives an empty list, and the log
        // line below reports it.
        m_certificates = QSslCertificate::fromPath(certificatePath, QSsl::Pem);
        logger.log(m_certificates.isEmpty()
                       ? QStringLiteral("[DevelopmentSignIn] No certificate could be read from %1").arg(kCertificateKey)
                       : QStringLiteral("[DevelopmentSignIn] Trusting the development certificate on loopback hosts"));
    }
}

} // namespace kavel
