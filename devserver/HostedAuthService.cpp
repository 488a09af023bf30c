/*
 * Runs a development identity provider and the hosted auth endpoints that turn its identity tokens
 * into sessions. `/idp/authorize` redirects with a one-time code or an identity token, and
 * `/idp/token` exchanges such a code or mints a token straight from an e-mail. `/auth/v1` then
 * signs users in, rotates refresh tokens, logs out and describes the user. Both identity and
 * access tokens are signed with the single key that `initialize()` loads, so it must succeed
 * before `handle()` serves anything. Pending codes live only in memory in `m_codes`; users,
 * identities, sessions and refresh-token digests go to `DevStore`, and each access token is also
 * registered with `BearerAuth` so that `sessionOf()` can authenticate it later.
 */
#include "devserver/HostedAuthService.h"

#include "devserver/DevClock.h"
#include "devserver/JsonBody.h"
#include "devserver/Secrets.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QUrl>

#include <algorithm>

namespace kavel::devserver {

namespace {

// Written as "iss" by `issueIdentityToken()` and required by `signInWithIdToken()`, so only tokens
// minted here are accepted for sign-in.
const QString identityIssuer = QStringLiteral("kavel-devserver-idp");
// Used both as the "exp" offset of identity tokens and as `expires_in` in the code exchange
// answer.
constexpr qint64 identityTokenLifetimeSeconds = 600;
// A code is redeemable for 300 seconds; both redemption and the purge in
// `identityProviderAuthorize()` compare `expiresAt` with `DevClock`, not wall time.
constexpr qint64 authorizationCodeLifetimeSeconds = 300;
// `userForIdentity()` keeps 4 of these 40 characters free for a "_N" suffix when the plain name is
// taken.
constexpr qsizetype usernameLimit = 40;
// Authorization codes waiting for their exchange; the oldest gives way when more arrive.
constexpr qsizetype maxPendingCodes = 1000;
// base64url of a SHA-256 digest
constexpr qsizetype s256ChallengeLength = 43;

// Builds an OAuth-style error body with "error" and "error_description" and no extra headers.
ApiResponse hostedError(int status, const char *error, const QString &description)
{
    return ApiResponse { status, { { "error", error }, { "error_description", description.toStdString() } }, {} };
}

// Checked by the identity provider endpoints only; `signInWithIdToken()` instead requires the
// token's "aud" to equal the provider it is given.
bool isHostedProvider(const QString &provider)
{
    return provider == u"google" || provider == u"apple" || provider == u"developmentMock";
}

// Lower-cases the part before '@' and replaces each non-letter, non-digit with '_', then cuts at
// 40 characters. For example, "Ann.Lee+x@host" gives "ann_lee_x". An address starting with '@'
// yields an empty name and so "user".
QString usernameFromEmail(const QString &email)
{
    QString name;
    for (const QChar c : email.section(u'@', 0, 0).toLower()) {
        name += c.isLetterOrNumber() ? c : u'_';
    }
    name = name.left(usernameLimit);
    return name.isEmpty() ? QStringLiteral("user") : name;
}

// Accepts the name "localhost" or any loopback IP literal; any other host name does not parse as
// an address and is refused.
bool isLoopbackHost(const QString &host)
{
    return host == u"localhost" || QHostAddress(host).isLoopback();
}

// Checks the base64url alphabet only, so '=' padding fails, and an empty string passes; length is
// checked by the caller.
bool isBase64Url(const QString &text)
{
    return std::ranges::all_of(text, [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-'
            || c == u'_';
    });
}

// A form body becomes a flat object of strings, and a repeated key keeps its last value. A
// form-typed body that starts with '{' is parsed as JSON instead. Only the JSON path can fail: on
// malformed text or a non-object it returns nullopt.
std::optional<nlohmann::json> formOrJson(const IncomingRequest &request)
{
    if (request.contentType.startsWith("application/x-www-form-urlencoded")
        && !request.body.trimmed().startsWith('{')) {
        nlohmann::json object = nlohmann::json::object();
        const QUrlQuery form(QString::fromUtf8(request.body));
        for (const auto &[key, value] : form.queryItems(QUrl::FullyDecoded)) {
            object[key.toStdString()] = value.toStdString();
        }
        return object;
    }
    auto parsed = JsonBody::parseObject(request.body);
    if (!parsed) {
        return std::nullopt;
    }
    return *parsed;
}

} // namespace

// Holds references only, so the store, clock, bearer registry and config must outlive the service.
HostedAuthService::HostedAuthService(DevStore &store, const DevClock &clock, BearerAuth &bearer,
                                     const DevServerConfig &config)
    : m_store(store)
    , m_clock(clock)
    , m_bearer(bearer)
    , m_config(config)
{ }

// The key comes from the store under a fixed name, so it must be loaded before any
// `issueIdentityToken()`, `signInWithIdToken()` or `newSessionAnswer()` call, which all sign or
// verify with `m_signingKey`.
std::expected<void, QString> HostedAuthService::initialize()
{
    const auto key = m_store.secret(QStringLiteral("hosted-signing-key"));
    if (!key) {
        return std::unexpected(QStringLiteral("Cannot create the signing key"));
    }
    m_signingKey = *key;
    return {};
}

bool HostedAuthService::redirectAllowed(const QUrl &redirect) const
{
    const QString scheme = redirect.scheme().toLower();
    if (scheme == u"http" || scheme == u"https") {
        return isLoopbackHost(redirect.host());
    }
    // Google hands an installed application's sign-in back on its reversed client identifier.
    if (scheme.startsWith(u"com.googleusercontent.apps.")) {
        return true;
    }
    // An empty configured scheme turns this branch off rather than matching anything.
    return !m_config.callbackScheme.isEmpty() && scheme == m_config.callbackScheme.toLower();
}

// Compares the request's key header, read as UTF-8, with the configured anonymous key exactly.
bool HostedAuthService::apiKeyAccepted(const IncomingRequest &request) const
{
    return QString::fromUtf8(request.apiKey) == m_config.hostedAnonKey;
}

// Matches the path exactly against a fixed table. A known path with the wrong method gets 405, an
// `/auth/v1` route without the accepted API key gets 401, and an unknown path gets 404.
ApiResponse HostedAuthService::handle(const IncomingRequest &request, const QString &path)
{
    struct Route
    {
        const char16_t *path;
        const char *method;
        ApiResponse (HostedAuthService::*handler)(const IncomingRequest &);
        bool needsApiKey;
    };
    // Built once; the paths are distinct, so at most one entry can match.
    static const Route routes[] = {
        { u"/idp/token", "POST", &HostedAuthService::identityProviderToken, false },
        { u"/idp/authorize", "GET", &HostedAuthService::identityProviderAuthorize, false },
        { u"/auth/v1/token", "POST", &HostedAuthService::token, true },
        { u"/auth/v1/logout", "POST", &HostedAuthService::logout, true },
        { u"/auth/v1/user", "GET", &HostedAuthService::user, true },
    };
    for (const Route &route : routes) {
        if (path != QStringView(route.path)) {
            continue;
        }
        // The method is checked before the key, so a wrong method answers 405 even without a key.
        if (request.method != route.method) {
            return ApiErrors::methodNotAllowed(route.method);
        }
        if (route.needsApiKey && !apiKeyAccepted(request)) {
            return hostedError(401, "invalid_api_key", QStringLiteral("Invalid API key"));
        }
        return (this->*route.handler)(request);
    }
    return ApiErrors::notFound();
}

// The audience is the provider name, `email_verified` is always true, and `iat` and `exp` come
// from `DevClock`, so tests that move the clock move expiry too. An empty name or nonce leaves its
// claim out.
QString HostedAuthService::issueIdentityToken(const QString &provider, const QString &subject, const QString &email,
                                              const QString &name, const QString &nonce)
{
    const qint64 now = m_clock.now().toSecsSinceEpoch();
    nlohmann::json claims { { "iss", identityIssuer.toStdString() },
                            { "aud", provider.toStdString() },
                            { "sub", subject.toStdString() },
                            { "email", email.toStdString() },
                            { "email_verified", true },
                            { "iat", now },
                            { "exp", now + identityTokenLifetimeSeconds } };
    if (!name.isEmpty()) {
        claims["name"] = name.toStdString();
    }
    if (!nonce.isEmpty()) {
        claims["nonce"] = nonce.toStdString();
    }
    return Secrets::signCompact(QByteArray::fromStdString(claims.dump()), m_signingKey);
}

// Has two modes: `grant_type` "authorization_code" redeems a code from
// `identityProviderAuthorize()`, and any other or missing `grant_type` mints an identity token
// directly from the fields given.
ApiResponse HostedAuthService::identityProviderToken(const IncomingRequest &request)
{
    const auto body = formOrJson(request);
    if (!body) {
        return hostedError(400, "invalid_request", QStringLiteral("The body must be JSON or a form"));
    }
    JsonBody::Reader reader(*body);
    const auto grantType = reader.optionalString("grant_type");
    // A missing `grant_type` is nullopt, which never equals the literal, so it takes the direct
    // path.
    if (grantType == u"authorization_code") {
        const QString code = reader.requiredString("code");
        const QString verifier = reader.requiredString("code_verifier");
        // The reader collects every failure, so both missing fields are reported together in one
        // message.
        if (!reader.details().isEmpty()) {
            return hostedError(400, "invalid_request", reader.details().join(QStringLiteral("; ")));
        }
        // An unknown code and an expired one get the same answer; `remove()` drops an expired
        // entry and is harmless for an unknown one.
        const auto pending = m_codes.constFind(code);
        if (pending == m_codes.constEnd() || pending->expiresAt <= m_clock.now()) {
            m_codes.remove(code);
            return hostedError(400, "invalid_grant", QStringLiteral("Unknown or expired authorization code"));
        }
        // The entry is copied and then removed before the verifier check, so each code is
        // single-use even when its verifier turns out wrong.
        const PendingCode granted = *pending;
        m_codes.remove(code);
        // A client that started with PKCE redeems the code only with its verifier.
        const QString challenge = QString::fromLatin1(
            Secrets::base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)));
        // The S256 digest of the verifier is compared with the stored 43-character challenge. A
        // code issued without a challenge skips this, although `code_verifier` is still demanded
        // above.
        if (!granted.challenge.isEmpty() && challenge != granted.challenge) {
            return hostedError(400, "invalid_grant", QStringLiteral("The code verifier does not match"));
        }
        // The subject is "dev-" plus the e-mail, as on the implicit path, so both sign-ins map to
        // the same linked identity.
        const QString idToken
            = issueIdentityToken(granted.provider, QStringLiteral("dev-") + granted.email, granted.email, granted.name);
        // The access token is a fresh random value that is not recorded in the shown code.
        return ApiResponse { 200,
                             { { "id_token", idToken.toStdString() },
                               { "access_token", Secrets::randomToken().toStdString() },
                               { "token_type", "Bearer" },
                               { "expires_in", identityTokenLifetimeSeconds } },
                             {} };
    }
    // Direct mode defaults to provider "google" and subject "dev-<email>". The e-mail is trimmed
    // and lower-cased first, so "Ann@X " becomes "ann@x".
    const QString provider = reader.optionalString("provider").value_or(QStringLiteral("google"));
    const QString email = reader.requiredString("email").trimmed().toLower();
    const QString name = reader.optionalString("name").value_or(QString());
    const QString subject = reader.optionalString("sub").value_or(QStringLiteral("dev-") + email);
    // Validation uses `reader.fail()` so that provider, e-mail and reader errors come back in one
    // joined description.
    if (!isHostedProvider(provider)) {
        reader.fail(QStringLiteral("provider must be google, apple or developmentMock"));
    }
    if (!email.contains(u'@')) {
        reader.fail(QStringLiteral("email must be an e-mail address"));
    }
    if (!reader.details().isEmpty()) {
        return hostedError(400, "invalid_request", reader.details().join(QStringLiteral("; ")));
    }
    return ApiResponse { 200,
                         { { "id_token", issueIdentityToken(provider, subject, email, name).toStdString() } },
                         {} };
}

// Validates the redirect and PKCE parameters, then redirects to `redirect_uri` with either a
// stored code or an identity token, echoing `state`.
ApiResponse HostedAuthService::identityProviderAuthorize(const IncomingRequest &request)
{
    const QUrl redirect(request.query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    const QString email = request.query.queryItemValue(QStringLiteral("login_hint"), QUrl::FullyDecoded).trimmed();
    QString provider = request.query.queryItemValue(QStringLiteral("provider"));
    if (provider.isEmpty()) {
        provider = QStringLiteral("google");
    }
    // A redirect without a scheme, such as a bare path, is refused here before `redirectAllowed()`
    // is consulted.
    if (!redirect.isValid() || redirect.scheme().isEmpty() || !isHostedProvider(provider)) {
        return hostedError(400, "invalid_request", QStringLiteral("redirect_uri and a known provider are required"));
    }
    if (!redirectAllowed(redirect)) {
        return hostedError(400, "invalid_request",
                           QStringLiteral("redirect_uri must be http(s) on this machine or use the scheme %1")
                               .arg(m_config.callbackScheme));
    }
    // Traced cases: no challenge and no method means no PKCE. Method "plain" is refused. A
    // 43-character base64url challenge with no method is taken as S256. Method "S256" without a
    // challenge fails the length test.
    const QString challenge = request.query.queryItemValue(QStringLiteral("code_challenge"));
    const QString method = request.query.queryItemValue(QStringLiteral("code_challenge_method"));
    // Only S256 is verified (also when the method is left out); a challenge that is no S256 digest
    // could never be matched, and a method without a challenge would silently drop PKCE.
    if ((!challenge.isEmpty() || !method.isEmpty())
        && ((!method.isEmpty() && method != u"S256") || challenge.size() != s256ChallengeLength
            || !isBase64Url(challenge))) {
        return hostedError(400, "invalid_request",
                           QStringLiteral("PKCE needs code_challenge_method S256 and a 43-character code_challenge"));
    }
    // Without a `login_hint` every sign-in uses the same fixed development account.
    const QString account = email.isEmpty() ? QStringLiteral("dev@kavel.local") : email.toLower();
    const QString name = request.query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
    QUrl target = redirect;
    // Starts from the redirect's own query, so existing parameters are kept and the new items are
    // appended.
    QUrlQuery query(target);
    // The redirect relay of Apple's web sign-in answers with the identity token itself.
    if (request.query.queryItemValue(QStringLiteral("response_type")) == u"id_token") {
        query.addQueryItem(
            QStringLiteral("id_token"),
            issueIdentityToken(provider, QStringLiteral("dev-") + account, account, name,
                               request.query.queryItemValue(QStringLiteral("nonce"), QUrl::FullyDecoded)));
    } else {
        // Expired codes are purged first, and only if 1000 live codes remain is the one with the
        // smallest sequence erased, by a linear scan. For example, 1000 unexpired codes lose the
        // first one issued before the new code goes in.
        const QString code = Secrets::randomToken();
        const QDateTime now = m_clock.now();
        m_codes.removeIf([&now](const auto &pending) { return pending.value().expiresAt <= now; });
        if (m_codes.size() >= maxPendingCodes) {
            auto oldest = m_codes.cbegin();
            for (auto pending = m_codes.cbegin(); pending != m_codes.cend(); ++pending) {
                if (pending->sequence < oldest->sequence) {
                    oldest = pending;
                }
            }
            m_codes.erase(oldest);
        }
        // The post-increment gives each code a sequence number larger than any earlier one.
        m_codes.insert(code, PendingCode { provider, account, name, challenge,
                                           now.addSecs(authorizationCodeLifetimeSeconds), m_codesIssued++ });
        query.addQueryItem(QStringLiteral("code"), code);
    }
    // `state` is passed back unchanged so the client can match the answer to its request.
    const QString state = request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    if (!state.isEmpty()) {
        query.addQueryItem(QStringLiteral("state"), state);
    }
    target.setQuery(query);
    // The redirect carries no body; the result travels in the `Location` query.
    return ApiResponse { 302, nullptr, { { QByteArrayLiteral("Location"), target.toEncoded() } } };
}

// `grant_type` is read from the query string, not the body. The body must still parse, as JSON or
// a form, before an unsupported grant is reported.
ApiResponse HostedAuthService::token(const IncomingRequest &request)
{
    const auto body = formOrJson(request);
    if (!body) {
        return hostedError(400, "invalid_request", QStringLiteral("The body must be a JSON object"));
    }
    const QString grantType = request.query.queryItemValue(QStringLiteral("grant_type"));
    if (grantType == u"id_token") {
        return signInWithIdToken(*body);
    }
    if (grantType == u"refresh_token") {
        return refresh(*body);
    }
    return hostedError(400, "unsupported_grant_type", QStringLiteral("grant_type must be id_token or refresh_token"));
}

// An existing link for (provider, subject) wins. Otherwise the user with that e-mail is taken, or
// created if none exists, and the identity is then linked so later sign-ins find it by subject.
std::optional<UserRecord> HostedAuthService::userForIdentity(const QString &provider, const QString &subject,
                                                             const QString &email)
{
    if (auto known = m_store.userByIdentity(provider, subject)) {
        return known;
    }
    auto user = m_store.userByEmail(email);
    if (!user) {
        QString username = usernameFromEmail(email);
        // If "ann" is taken the loop tries "ann_2", "ann_3" and so on. The base is cut to 36
        // characters, so suffixes up to "_999" stay within 40.
        for (int suffix = 2; m_store.usernameTaken(username); ++suffix) {
            username = usernameFromEmail(email).left(usernameLimit - 4) + QStringLiteral("_%1").arg(suffix);
        }
        auto created = m_store.createUser(email, username, std::nullopt, m_clock.now());
        if (!created) {
            return std::nullopt;
        }
        user = *created;
    }
    // The link is made for users found by e-mail too, which is what joins a second provider to an
    // existing account.
    if (!m_store.linkIdentity(provider, subject, user->id)) {
        return std::nullopt;
    }
    return user;
}

// Verifies the signature, then checks claim types, issuer, audience and expiry in that order
// before finding or creating the user. It opens a new unrevoked hosted session and answers with
// its first token pair.
ApiResponse HostedAuthService::signInWithIdToken(const nlohmann::json &body)
{
    JsonBody::Reader reader(body);
    const QString provider = reader.requiredString("provider");
    const QString idToken = reader.requiredString("id_token");
    if (!reader.details().isEmpty()) {
        return hostedError(400, "invalid_request", reader.details().join(QStringLiteral("; ")));
    }
    const auto payload = Secrets::verifyCompact(idToken, m_signingKey);
    if (!payload) {
        return hostedError(400, "invalid_grant", QStringLiteral("Invalid identity token: bad signature or malformed"));
    }
    // Parsing without exceptions: text that is not JSON comes back discarded, which fails
    // `is_object()` and reads as missing claims.
    const nlohmann::json claims = nlohmann::json::parse(payload->constBegin(), payload->constEnd(), nullptr, false);
    const bool wellFormed = claims.is_object() && claims.value("iss", "") == identityIssuer.toStdString()
        && claims.contains("sub") && claims["sub"].is_string() && claims.contains("email")
        && claims["email"].is_string() && claims.contains("exp") && claims["exp"].is_number_integer();
    if (!wellFormed) {
        return hostedError(400, "invalid_grant", QStringLiteral("Invalid identity token: missing claims"));
    }
    if (claims.value("aud", "") != provider.toStdString()) {
        return hostedError(400, "invalid_grant", QStringLiteral("Identity token was issued for another provider"));
    }
    // An `exp` equal to the current second already counts as expired.
    if (claims["exp"].get<qint64>() <= m_clock.now().toSecsSinceEpoch()) {
        return hostedError(400, "invalid_grant", QStringLiteral("Identity token has expired"));
    }
    // The e-mail is lower-cased before lookup, matching how `identityProviderToken()` writes it.
    const auto user = userForIdentity(provider, JsonBody::qstr(claims["sub"].get<std::string>()),
                                      JsonBody::qstr(claims["email"].get<std::string>()).toLower());
    if (!user) {
        return ApiErrors::internalError();
    }
    const HostedSessionRecord session { Secrets::randomUuid(), user->id, provider, false };
    if (!m_store.insertHostedSession(session, m_clock.now())) {
        return ApiErrors::internalError();
    }
    return newSessionAnswer(*user, session.id, provider);
}

// Only the SHA digest of a refresh token is stored, so lookup goes by `tokenDigest()`. The order
// matters: not found, revoked session and expiry are rejected before the token is consumed. A
// valid token yields a new pair within the same session.
ApiResponse HostedAuthService::refresh(const nlohmann::json &body)
{
    JsonBody::Reader reader(body);
    const QString refreshToken = reader.requiredString("refresh_token");
    if (!reader.details().isEmpty()) {
        return hostedError(400, "invalid_request", reader.details().join(QStringLiteral("; ")));
    }
    const QString digest = Secrets::tokenDigest(refreshToken);
    const auto record = m_store.refreshToken(digest);
    if (!record) {
        return hostedError(400, "invalid_grant", QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
    }
    const auto session = m_store.hostedSession(record->sessionId);
    if (!session || session->revoked) {
        return hostedError(400, "invalid_grant", QStringLiteral("Invalid Refresh Token: Session Revoked"));
    }
    if (record->expiresAt <= m_clock.now()) {
        return hostedError(400, "invalid_grant", QStringLiteral("Invalid Refresh Token: Refresh Token Expired"));
    }
    // This branch is reached only for a found, unexpired token of a live session, so a second use
    // after rotation is the only case tested here.
    if (!m_store.consumeRefreshToken(digest)) {
        // A rotated token used again means it leaked: end the whole session.
        m_store.revokeHostedSession(session->id);
        return hostedError(400, "invalid_grant", QStringLiteral("Invalid Refresh Token: Already Used"));
    }
    const auto user = m_store.userById(session->userId);
    if (!user) {
        return hostedError(400, "invalid_grant", QStringLiteral("Invalid Refresh Token: User Not Found"));
    }
    return newSessionAnswer(*user, session->id, session->provider);
}

// Signs an access token with session, role and provider claims, then records it in `BearerAuth`
// for its lifetime. A new random refresh token is stored only as a digest. `expires_at` is
// absolute: with now at 1,000,000 s and a 3600 s lifetime it is 1,003,600.
ApiResponse HostedAuthService::newSessionAnswer(const UserRecord &user, const QString &sessionId,
                                                const QString &provider)
{
    const QDateTime now = m_clock.now();
    const qint64 expiresAt = now.toSecsSinceEpoch() + m_config.hostedAccessTokenLifetimeSeconds;
    // "jti" is a random UUID, so two tokens for the same session in the same second still differ.
    const nlohmann::json accessClaims { { "sub", user.id.toStdString() },
                                        { "session_id", sessionId.toStdString() },
                                        { "email", user.email.toStdString() },
                                        { "aud", "authenticated" },
                                        { "role", "authenticated" },
                                        { "iat", now.toSecsSinceEpoch() },
                                        { "exp", expiresAt },
                                        { "jti", Secrets::randomUuid().toStdString() },
                                        { "app_metadata", { { "provider", provider.toStdString() } } } };
    const QString accessToken = Secrets::signCompact(QByteArray::fromStdString(accessClaims.dump()), m_signingKey);
    const QString refreshToken = Secrets::randomToken();
    if (!m_bearer.remember(accessToken, user.id, provider, sessionId, m_config.hostedAccessTokenLifetimeSeconds)
        || !m_store.insertRefreshToken(Secrets::tokenDigest(refreshToken), sessionId, now,
                                       now.addSecs(m_config.hostedRefreshTokenLifetimeSeconds))) {
        return ApiErrors::internalError();
    }
    return ApiResponse { 200,
                         { { "access_token", accessToken.toStdString() },
                           { "token_type", "bearer" },
                           { "expires_in", m_config.hostedAccessTokenLifetimeSeconds },
                           { "expires_at", expiresAt },
                           { "refresh_token", refreshToken.toStdString() },
                           { "user", userJson(user, provider) } },
                         {} };
}

// Lists every identity linked to the user, but reports the given provider as the current one.
// `email_confirmed_at`, `created_at` and `updated_at` all take the creation time.
nlohmann::json HostedAuthService::userJson(const UserRecord &user, const QString &provider)
{
    auto identities = nlohmann::json::array();
    auto providers = nlohmann::json::array();
    for (const auto &[identityProvider, subject] : m_store.identitiesOf(user.id)) {
        identities.push_back(
            { { "id", subject.toStdString() },
              { "user_id", user.id.toStdString() },
              { "provider", identityProvider.toStdString() },
              { "identity_data", { { "sub", subject.toStdString() }, { "email", user.email.toStdString() } } } });
        providers.push_back(identityProvider.toStdString());
    }
    const std::string created = JsonBody::dateTime(user.createdAt);
    return { { "id", user.id.toStdString() },
             { "aud", "authenticated" },
             { "role", "authenticated" },
             { "email", user.email.toStdString() },
             { "email_confirmed_at", created },
             { "app_metadata", { { "provider", provider.toStdString() }, { "providers", providers } } },
             { "user_metadata",
               { { "provider", provider.toStdString() },
                 { "email", user.email.toStdString() },
                 { "username", user.username.toStdString() } } },
             { "identities", identities },
             { "created_at", created },
             { "updated_at", created } };
}

// Accepts only bearer tokens that carry a session id, that is those issued by
// `newSessionAnswer()`; other backend bearer tokens get 401.
std::expected<AuthContext, ApiResponse> HostedAuthService::sessionOf(const IncomingRequest &request)
{
    auto context = m_bearer.authenticate(request.authorization);
    if (!context) {
        return std::unexpected(
            hostedError(401, "invalid_token", QStringLiteral("Invalid JWT: missing, expired or revoked")));
    }
    if (context->sessionId.isEmpty()) {
        return std::unexpected(hostedError(401, "invalid_token", QStringLiteral("Not a hosted session token")));
    }
    return context;
}

// `scope` "local" revokes just this session. Any other value, including none, revokes every hosted
// session of the user. Success is 204 with no body.
ApiResponse HostedAuthService::logout(const IncomingRequest &request)
{
    const auto context = sessionOf(request);
    if (!context) {
        return context.error();
    }
    const QString scope = request.query.queryItemValue(QStringLiteral("scope"));
    const bool done = scope == u"local" ? m_store.revokeHostedSession(context->sessionId)
                                        : m_store.revokeHostedSessionsOfUser(context->user.id);
    if (!done) {
        return ApiErrors::internalError();
    }
    return ApiResponse { 204, nullptr, {} };
}

// Describes the user behind the bearer token, naming the provider of its session.
ApiResponse HostedAuthService::user(const IncomingRequest &request)
{
    const auto context = sessionOf(request);
    if (!context) {
        return context.error();
    }
    return ApiResponse { 200, userJson(context->user, context->provider), {} };
}

} // namespace kavel::devserver
