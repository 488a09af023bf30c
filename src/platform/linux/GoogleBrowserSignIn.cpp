/*
 * Runs one Google sign-in as a coroutine. It builds the authorisation URL with a PKCE challenge
 * and a random state, then waits through BrowserRedirect for the browser to come back to the
 * callback URL. It then posts the code and its verifier to the token endpoint and turns the JSON
 * answer into a GoogleCredential. handle and cancel only forward to the same BrowserRedirect.
 * Every failure comes back as a ProviderSignInFailure value.
 */
#include "platform/linux/GoogleBrowserSignIn.h"

#include "core/app/Logger.h"
#include "core/ports/HttpTransport.h"
#include "platform/linux/BrowserRedirect.h"
#include "platform/linux/IdentityToken.h"

#include <QCryptographicHash>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

namespace kavel {

namespace {

using Failure = ProviderSignInFailure;
constexpr auto failure = &BrowserRedirect::failure;

// This is the S256 challenge: the SHA-256 of the verifier's bytes, base64url-encoded without '='
// padding, which the token endpoint later checks against the verifier sent with the code.
QString pkceChallenge(const QString &verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// application/x-www-form-urlencoded, with every reserved character escaped ('+' included).
QByteArray formBody(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty()) {
            body += '&';
        }
        // toPercentEncoding keeps only unreserved characters, so "a b+c" becomes "a%20b%2Bc" and a
        // '+' cannot be read back as a space.
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

} // namespace

GoogleBrowserSignIn::GoogleBrowserSignIn(Logger &logger, Workspace &workspace, HttpTransport &transport,
                                         Scheduler &scheduler, QString callbackScheme, GoogleOAuthEndpoints endpoints)
    : m_logger(logger)
    , m_transport(transport)
    , m_endpoints(std::move(endpoints))
    , m_redirect(std::make_unique<BrowserRedirect>(workspace, scheduler, std::move(callbackScheme),
                                                   QStringLiteral("/oauth2redirect")))
{
    m_logger.log(QStringLiteral("[GoogleBrowserSignIn] Available through the system browser, callbacks on %1")
                     .arg(m_redirect->callbackUrl().toString()));
}

GoogleBrowserSignIn::~GoogleBrowserSignIn() = default;

bool GoogleBrowserSignIn::handle(const QUrl &url)
{
    return m_redirect->handle(url);
}

void GoogleBrowserSignIn::cancel()
{
    m_redirect->cancel();
}

QCoro::Task<std::expected<GoogleCredential, ProviderSignInFailure>> GoogleBrowserSignIn::signIn(QString clientId)
{
    // A blank client identifier fails before any browser page is opened.
    if (clientId.trimmed().isEmpty()) {
        co_return failure(Failure::Kind::unavailable, QStringLiteral("Google sign-in is not configured."));
    }
    const QString verifier = BrowserRedirect::randomToken(48);
    const QString state = BrowserRedirect::randomToken(24);
    // The same redirect URI string goes into both the authorisation page and the token request,
    // because the token endpoint compares the two.
    const QString redirectUri = m_redirect->callbackUrl().toString();
    QUrl page = m_endpoints.authorization;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), clientId);
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
    query.addQueryItem(QStringLiteral("scope"), QStringLiteral("openid email profile"));
    query.addQueryItem(QStringLiteral("code_challenge"), pkceChallenge(verifier));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("state"), state);
    page.setQuery(query);

    m_logger.log(QStringLiteral("[GoogleBrowserSignIn] Waiting for the browser"));
    // Waits up to browserTimeout for the redirect carrying this state; whatever failure the
    // redirect reports is passed on unchanged.
    const BrowserRedirect::Callback callback
        = co_await m_redirect->callback(page, state, browserTimeout, QStringLiteral("Google sign-in was cancelled."));
    if (!callback) {
        co_return std::unexpected(callback.error());
    }
    const QString error = callback->queryItemValue(QStringLiteral("error"));
    // A denial counts as cancelled. Any other error, or a callback without a code, is a failure
    // that names the error or says "no code".
    if (error == QLatin1String("access_denied")) {
        co_return failure(Failure::Kind::cancelled, QStringLiteral("Google sign-in was cancelled."));
    }
    // The code is fully decoded so that it is not percent-encoded twice when formBody encodes it
    // again.
    const QString code = callback->queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (!error.isEmpty() || code.isEmpty()) {
        co_return failure(
            Failure::Kind::failed,
            QStringLiteral("Google sign-in failed: %1").arg(error.isEmpty() ? QStringLiteral("no code") : error));
    }

    HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = m_endpoints.token;
    request.headers = { { "Content-Type", "application/x-www-form-urlencoded" }, { "Accept", "application/json" } };
    request.body = formBody({ { QStringLiteral("grant_type"), QStringLiteral("authorization_code") },
                              { QStringLiteral("code"), code },
                              { QStringLiteral("client_id"), clientId },
                              { QStringLiteral("redirect_uri"), redirectUri },
                              { QStringLiteral("code_verifier"), verifier } });
    const auto response = co_await m_transport.send(request);
    if (!response) {
        co_return failure(Failure::Kind::failed, response.error().description);
    }
    // Parsed without exceptions: a body that is not JSON becomes a discarded value, which is not
    // an object.
    const nlohmann::json body = nlohmann::json::parse(
        response->body.constData(), response->body.constData() + response->body.size(), nullptr, false);
    // A 400 answer with {"error":"invalid_grant"} reports "invalid_grant"; a 502 answer whose body
    // is not JSON reports "502".
    if (response->status != 200) {
        const QString reason = body.is_object() && body.contains("error") && body["error"].is_string()
            ? QString::fromStdString(body["error"].get<std::string>())
            : QString::number(response->status);
        co_return failure(Failure::Kind::failed, QStringLiteral("Google refused the sign-in: %1").arg(reason));
    }
    const auto token = body.is_object() ? body.find("id_token") : body.end();
    if (token == body.end() || !token->is_string()) {
        co_return failure(Failure::Kind::failed, QStringLiteral("Google's answer had no identity token."));
    }
    GoogleCredential credential;
    credential.idToken = QString::fromStdString(token->get<std::string>());
    // Claims that cannot be decoded leave email and name empty; the sign-in still succeeds with
    // the token alone.
    if (const auto claims = IdentityTokenClaims::decode(credential.idToken)) {
        credential.email = claims->email;
        credential.fullName = claims->name;
    }
    m_logger.log(QStringLiteral("[GoogleBrowserSignIn] Signed in"));
    co_return credential;
}

} // namespace kavel
