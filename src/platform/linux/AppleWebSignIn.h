#pragma once

#include "core/ports/AppleSignInProvider.h"

#include <QUrl>

#include <chrono>
#include <optional>

namespace kavel {

class BrowserRedirect;
class HostInfo;
class Logger;
class Scheduler;
class Workspace;

// Sign in with Apple through the system browser. Apple's web flow posts its answer to a web
// address, so it needs a redirect relay the maker runs: Kavel opens
//   <relay>?state=S&nonce=N&redirect_uri=<scheme>:/apple-callback
// the relay sends the user to Apple with its services identifier, receives Apple's form post and
// redirects the browser to redirect_uri with state, id_token, code and user (Apple's JSON with the
// name, given on the first sign-in only), or with error=user_cancelled_authorize.
// Without a relay address the sign-in reports that it is not configured.
class AppleWebSignIn : public AppleSignInProvider
{
public:
    AppleWebSignIn(Logger &logger, Workspace &workspace, Scheduler &scheduler, QString callbackScheme,
                   std::optional<QUrl> relay);
    ~AppleWebSignIn() override;

    // The relay's address from "APPLE_SIGN_IN_RELAY_URL" in the environment or the bundle information.
    static std::optional<QUrl> relayFromConfiguration(const HostInfo &host);
    static constexpr std::chrono::minutes browserTimeout { 5 };

    QCoro::Task<std::expected<AppleCredential, ProviderSignInFailure>> signIn(QString nonceHash) override;
    // Takes a callback URL of the flow in progress; false when it is not one.
    bool handle(const QUrl &url);
    void cancel() override;

private:
    Logger &m_logger;
    std::optional<QUrl> m_relay;
    std::unique_ptr<BrowserRedirect> m_redirect;
};

} // namespace kavel
