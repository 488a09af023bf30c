/*
 * Wires the fixture's AuthService to the fake transport, scheduler, random source and keychain,
 * and makes every HTTP request return 200 with a development account. Any sign-in run against this
 * fixture therefore succeeds.
 */
#include "AccountScreenshotFixture.h"

#include "core/account/AccountAuthViewModel.h"

namespace kavel {

AccountScreenshotFixture::AccountScreenshotFixture()
    : service(AuthService::Dependencies { QUrl(QStringLiteral("https://api.example/api")), transport, scheduler, random,
                                          keychain, std::make_unique<NoopExternalProviderSessionManager>(), nullptr })
{
    host.host = QStringLiteral("mira-laptop");
    // Accessibility starts untrusted.
    accessibility.trusted = false;
    // The responder ignores the request, so every endpoint returns the same token and user.
    transport.responder = [](const HttpRequest &) {
        return testing::FakeHttpTransport::Reply {
            HttpResponse {
                200,
                {},
                R"({"token":"t","user":{"id":"d1","email":"dev_miralaptop@kavel-dev.local","username":"dev_miralaptop","created_at":0}})" }
        };
    };
}

void AccountScreenshotFixture::signInForDevelopment()
{
    // The fake backend answers at once, so the sign-in is done on return.
    AccountAuthViewModel(signIn).signInForLocalDevelopment();
}

} // namespace kavel
