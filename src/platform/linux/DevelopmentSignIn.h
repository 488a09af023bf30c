#pragma once

#include "platform/linux/GoogleBrowserSignIn.h"

#include <QSslCertificate>

#include <optional>

namespace kavel {

class HostInfo;
class Logger;

// What a development configuration adds to sign-in: a local stand-in for Google's endpoints
// (KAVEL_DEVELOPMENT_IDENTITY_PROVIDER) and the development backend's own certificate
// (KAVEL_DEVELOPMENT_CERTIFICATE). Both count only on a loopback host, so neither can send a real
// sign-in elsewhere or vouch for a remote server.
class DevelopmentSignIn
{
public:
    DevelopmentSignIn(const HostInfo &host, Logger &logger);

    std::optional<GoogleOAuthEndpoints> googleEndpoints() const { return m_googleEndpoints; }
    QList<QSslCertificate> certificates() const { return m_certificates; }

private:
    std::optional<GoogleOAuthEndpoints> m_googleEndpoints;
    QList<QSslCertificate> m_certificates;
};

} // namespace kavel
