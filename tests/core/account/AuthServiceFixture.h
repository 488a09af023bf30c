/*
 * Builds an auth service on a fake scheduler, a fake HTTP transport answered by a scripted server,
 * a fake random source and an in-memory keychain, plus the route names and canned bodies that
 * tests script replies with. build can run again to replace the service while the fakes keep their
 * recorded requests and keychain items, which is how storeHostedSession and storeLegacy mimic a
 * restart that finds earlier credentials. Unless told otherwise, build loads the stored session at
 * once and stops the test if that load has to wait.
 */
#pragma once

#include "AccountTestSupport.h"
#include "ScriptedAuthServer.h"

#include "FakeHttpTransport.h"
#include "FakeKeychain.h"
#include "FakeRandom.h"
#include "FakeScheduler.h"

#include "core/account/AuthService.h"
#include "core/account/SupabaseAuthClient.h"
#include "core/account/SupabaseProviderSessionManager.h"

namespace kavel::testing {

using namespace std::chrono_literals;

// Route keys in the "METHOD path?query" form that ScriptedAuthServer::routeOf produces, so they
// match sent requests exactly.
const QString hostedToken = QStringLiteral("POST /auth/v1/token?grant_type=id_token");
const QString hostedRefresh = QStringLiteral("POST /auth/v1/token?grant_type=refresh_token");
const QString hostedLogout = QStringLiteral("POST /auth/v1/logout?scope=global");
const QString me = QStringLiteral("GET /v1/auth/me");
const QString external = QStringLiteral("POST /v1/auth/external");
const QString backendLogout = QStringLiteral("POST /v1/auth/logout");
// Keychain account names under the shared service and access group: the older token entry and the
// hosted session entry.
const QString legacyAccount = QStringLiteral("auth-token");
const QString sessionAccount = QStringLiteral("supabase-session");

// A hosted token reply with the given tokens and a lifetime in seconds; the default of 3600 gives
// a one-hour session.
inline QByteArray hostedSession(const QString &access, const QString &refresh, int expiresIn = 3600)
{
    return QStringLiteral(R"({"access_token":"%1","refresh_token":"%2","expires_in":%3,)"
                          R"("user":{"id":"uid","email":"g@x.y","app_metadata":{"provider":"google"}}})")
        .arg(access, refresh)
        .arg(expiresIn)
        .toUtf8();
}

// Canned backend bodies for the current-user route and for an auth reply.
const QByteArray meBody
    = R"({"user":{"id":"u1","email":"g@x.y","username":"gina","created_at":"2025-03-04T05:06:07Z"},"auth":{"provider":"google"}})";
const QByteArray authResponse
    = R"({"token":"dev-token","user":{"id":"d1","email":"dev@x.local","username":"dev_x","created_at":0}})";

// An auth service over scripted backend and hosted answers and an in-memory keychain.
struct AuthServiceFixture
{
    // Order matters: the transport takes the scheduler's address and the server installs itself as
    // the transport's responder, so each is constructed after what it uses.
    FakeScheduler scheduler;
    FakeHttpTransport transport { &scheduler };
    ScriptedAuthServer server { transport };
    FakeRandom random;
    FakeKeychain keychain;
    std::unique_ptr<AuthService> service;
    // Null unless a test sets it before calling build again.
    Logger *logger = nullptr;

    explicit AuthServiceFixture(bool configured = true) { build(configured); }

    void build(bool configured = true, bool loadStoredSession = true)
    {
        // Drops the old service first, so only one service uses the keychain and transport at a
        // time.
        service.reset();
        SupabaseExternalAuthConfiguration configuration;
        // When unconfigured, the hosted configuration stays default-constructed.
        if (configured) {
            configuration = { QUrl(QStringLiteral("https://hosted.example")), QStringLiteral("anon") };
        }
        service = std::make_unique<AuthService>(AuthService::Dependencies {
            QUrl(QStringLiteral("https://api.example/v1")), transport, scheduler, random, keychain,
            std::make_unique<SupabaseProviderSessionManager>(
                configuration,
                SharedAuthKeychain(keychain, QString(AuthKeychainIdentifiers::service),
                                   QString(AuthKeychainIdentifiers::accessGroup)),
                transport, scheduler),
            logger });
        // Pass false to test behaviour before or without the load.
        if (loadStoredSession) {
            // What a start does first; the in-memory keychain answers at once.
            completed(service->loadStoredSession());
        }
    }

    // A hosted session left by an earlier process, then a fresh service that finds it.
    void storeHostedSession(int expiresIn)
    {
        // Decoded against the fake clock, so expiresIn counts from the current fake time; the
        // dereference expects the canned body to decode.
        const auto session = SupabaseAuthClient::decodeSession(
            hostedSession(QStringLiteral("stored-access"), QStringLiteral("stored-refresh"), expiresIn),
            scheduler.now());
        keychain.items.append({ QString(AuthKeychainIdentifiers::service), sessionAccount,
                                QString(AuthKeychainIdentifiers::accessGroup),
                                SupabaseAuthClient::encodeSession(*session) });
        // Rebuilding makes the new service load the item just stored.
        build();
    }
    void storeLegacy(const QByteArray &value)
    {
        keychain.items.append({ QString(AuthKeychainIdentifiers::service), legacyAccount,
                                QString(AuthKeychainIdentifiers::accessGroup), value });
        build();
    }
    // Lets every back-off wait pass.
    void finishWaits()
    {
        // Moves fake time forward 60 s in six 10 s steps.
        for (int i = 0; i < 6; ++i) {
            scheduler.advance(10s);
        }
    }
};

} // namespace kavel::testing
