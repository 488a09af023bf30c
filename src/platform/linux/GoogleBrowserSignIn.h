#pragma once

#include "core/ports/GoogleSignInProvider.h"

#include <QUrl>

#include <chrono>

namespace kavel {

class BrowserRedirect;
class HttpTransport;
class Logger;
class Scheduler;
class Workspace;

// Google's endpoints; tests point them elsewhere.
struct GoogleOAuthEndpoints
{
    QUrl authorization { QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth") };
    QUrl token { QStringLiteral("https://oauth2.googleapis.com/token") };
};

// Google sign-in through the system browser: the authorisation code flow with PKCE, the callback
// arriving at this process as a URL with the reversed client identifier's scheme, the code
// exchanged for the identity token. A user who denies access, or a browser that never comes
// back, counts as a cancelled sign-in.
class GoogleBrowserSignIn : public GoogleSignInProvider
{
public:
    GoogleBrowserSignIn(Logger &logger, Workspace &workspace, HttpTransport &transport, Scheduler &scheduler,
                        QString callbackScheme, GoogleOAuthEndpoints endpoints = {});
    ~GoogleBrowserSignIn() override;

    // How long the browser has to come back.
    static constexpr std::chrono::minutes browserTimeout { 5 };

    QCoro::Task<std::expected<GoogleCredential, ProviderSignInFailure>> signIn(QString clientId) override;
    bool handle(const QUrl &url) override;
    void cancel() override;

private:
    Logger &m_logger;
    HttpTransport &m_transport;
    GoogleOAuthEndpoints m_endpoints;
    std::unique_ptr<BrowserRedirect> m_redirect;
};

} // namespace kavel
