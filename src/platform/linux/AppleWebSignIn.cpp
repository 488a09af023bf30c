/*
 * Runs Sign in with Apple through a browser relay. It builds the relay address with a random
 * state, the nonce hash and the callback address, waits for the browser redirect through a
 * BrowserRedirect it owns, and turns the callback's query into a credential. handle and cancel
 * pass straight to that redirect, so a callback URL must be routed to handle for a pending signIn
 * to finish. The relay address comes from configuration and must use https; without one, each
 * sign-in fails as unavailable.
 */
#include "platform/linux/AppleWebSignIn.h"

#include "core/app/Logger.h"
#include "core/ports/HostInfo.h"
#include "platform/linux/BrowserRedirect.h"
#include "platform/linux/IdentityToken.h"

#include <QUrlQuery>

#include <nlohmann/json.hpp>

namespace kavel {

namespace {

using Failure = ProviderSignInFailure;
constexpr auto failure = &BrowserRedirect::failure;

const QString kRelayKey = QStringLiteral("APPLE_SIGN_IN_RELAY_URL");

// Gives a non-empty string member of a JSON object. A non-object, a missing or non-string member,
// or an empty string all give nothing.
std::optional<QString> member(const nlohmann::json &object, const char *name)
{
    const auto it = object.is_object() ? object.find(name) : object.end();
    if (it == object.end() || !it->is_string() || it->get_ref<const std::string &>().empty()) {
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

AppleWebSignIn::AppleWebSignIn(Logger &logger, Workspace &workspace, Scheduler &scheduler, QString callbackScheme,
                               std::optional<QUrl> relay)
    : m_logger(logger)
    , m_relay(std::move(relay))
    , m_redirect(std::make_unique<BrowserRedirect>(workspace, scheduler, std::move(callbackScheme),
                                                   QStringLiteral("/apple-callback")))
{
    m_logger.log(
        m_relay ? QStringLiteral("[AppleWebSignIn] Available through the redirect relay")
                : QStringLiteral("[AppleWebSignIn] Unavailable: no redirect relay is configured (%1)").arg(kRelayKey));
}

AppleWebSignIn::~AppleWebSignIn() = default;

std::optional<QUrl> AppleWebSignIn::relayFromConfiguration(const HostInfo &host)
{
    // The environment wins over the bundle information. Only a value that parses strictly and uses
    // https is accepted.
    QString value = host.environment().value(kRelayKey).trimmed();
    if (value.isEmpty()) {
        value = host.bundleInfo().infoDictionary.value(kRelayKey).toString().trimmed();
    }
    const QUrl url(value, QUrl::StrictMode);
    if (value.isEmpty() || !url.isValid() || url.scheme() != QLatin1String("https")) {
        return std::nullopt;
    }
    return url;
}

bool AppleWebSignIn::handle(const QUrl &url)
{
    return m_redirect->handle(url);
}

void AppleWebSignIn::cancel()
{
    m_redirect->cancel();
}

QCoro::Task<std::expected<AppleCredential, ProviderSignInFailure>> AppleWebSignIn::signIn(QString nonceHash)
{
    if (!m_relay) {
        co_return failure(Failure::Kind::unavailable,
                          QStringLiteral("Sign in with Apple is not configured: %1 is not set.").arg(kRelayKey));
    }
    // The state is handed, together with the page, to the redirect's wait for the callback.
    const QString state = BrowserRedirect::randomToken(24);
    QUrl page = *m_relay;
    // The query is built from the relay address, so any query the address already carries is kept
    // and the three items are added to it.
    QUrlQuery query(page);
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("nonce"), nonceHash);
    query.addQueryItem(QStringLiteral("redirect_uri"), m_redirect->callbackUrl().toString());
    page.setQuery(query);

    m_logger.log(QStringLiteral("[AppleWebSignIn] Waiting for the browser"));
    const BrowserRedirect::Callback callback
        = co_await m_redirect->callback(page, state, browserTimeout, QStringLiteral("Apple sign-in was cancelled."));
    if (!callback) {
        co_return std::unexpected(callback.error());
    }
    const QString error = callback->queryItemValue(QStringLiteral("error"));
    // Only this error code counts as the user cancelling. Any other error is reported below as a
    // failure with its text.
    if (error == QLatin1String("user_cancelled_authorize")) {
        co_return failure(Failure::Kind::cancelled, QStringLiteral("Apple sign-in was cancelled."));
    }
    AppleCredential credential;
    credential.identityToken = callback->queryItemValue(QStringLiteral("id_token"), QUrl::FullyDecoded);
    const std::optional<IdentityTokenClaims> claims = IdentityTokenClaims::decode(credential.identityToken);
    // A token that does not decode, or has no subject, fails. An error value takes precedence in
    // the message over "no identity token".
    if (!error.isEmpty() || !claims || claims->subject.isEmpty()) {
        co_return failure(Failure::Kind::failed,
                          QStringLiteral("Apple sign-in failed: %1")
                              .arg(error.isEmpty() ? QStringLiteral("no identity token") : error));
    }
    // The nonce is compared only when the token carries one.
    if (claims->nonce && *claims->nonce != nonceHash) {
        co_return failure(Failure::Kind::failed, QStringLiteral("Apple sign-in failed: the nonce does not match"));
    }
    credential.user = claims->subject;
    credential.nonce = nonceHash;
    const QByteArray userJson = callback->queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded).toUtf8();
    // Parsing runs without exceptions. Invalid or absent user JSON becomes a discarded value that
    // is not an object, so the email and names are simply left empty.
    const nlohmann::json user
        = nlohmann::json::parse(userJson.constData(), userJson.constData() + userJson.size(), nullptr, false);
    const nlohmann::json name = user.is_object() && user.contains("name") ? user["name"] : nlohmann::json();
    credential.email = member(user, "email");
    // The email from the user JSON wins; otherwise the token's email claim is used.
    if (!credential.email) {
        credential.email = claims->email;
    }
    credential.givenName = member(name, "firstName");
    credential.familyName = member(name, "lastName");
    m_logger.log(QStringLiteral("[AppleWebSignIn] Signed in"));
    co_return credential;
}

} // namespace kavel
