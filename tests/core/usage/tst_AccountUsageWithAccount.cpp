/*
 * Runs AccountUsageViewModel over the real AccountUsageService, bearer tokens and
 * AuthStateManager, with every HTTP request answered by the fixture's scripted server. The tests
 * check that a signed-out fetch sends nothing, that a signed-in fetch carries the session token,
 * and that a 401 signs the account out. Members are initialised in declaration order and each is
 * built from those above it, so the fixture's fields must keep that order.
 */
#include "../account/AuthServiceFixture.h"
#include "../backend/BackendBodies.h"

#include "FakeHostInfo.h"
#include "FakePreferenceStore.h"
#include "TaskProbe.h"

#include "core/account/AuthStateManager.h"
#include "core/backend/AccountUsageService.h"
#include "core/backend/AuthServiceBearerTokens.h"
#include "core/usage/AccountUsageViewModel.h"
#include "core/usage/AuthStateManagerAccess.h"

#include <QTest>

using namespace kavel;
using namespace kavel::testing;

namespace {

// The key under which server.on scripts the usage answer and server.sent() records requests.
const QString usageRoute = QStringLiteral("GET /v1/account/usage");

// The usage display over the real auth service and account state, all on one scripted backend.
struct AccountFixture : AuthServiceFixture
{
    FakePreferenceStore sharedGroup;
    FakeHostInfo host;
    AuthStateManager manager { *service, &sharedGroup, host };
    // refresh receives this adapter, not the manager itself.
    AuthStateManagerAccess access { manager };
    AuthServiceBearerTokens tokens { *service };
    AccountUsageService usage { transport, tokens, scheduler, random, QStringLiteral("https://api.example/v1") };
    AccountUsageViewModel model { usage };

    // The sign-in route is scripted first, then finishWaits drains the pending work so the sign-in
    // task completes before the checks.
    void signIn()
    {
        server.on(external, 200, authResponse);
        TaskProbe signedIn(manager.signInForLocalDevelopment());
        finishWaits();
        QVERIFY(signedIn.isReady() && signedIn.result().has_value());
        QVERIFY(manager.isAuthenticated());
    }
    // Like signIn, runs pending work to completion so the model's state can be read straight
    // after.
    void refresh()
    {
        TaskProbe done(model.refresh(access));
        finishWaits();
        QVERIFY(done.isReady());
    }
};

} // namespace

class AccountUsageWithAccountTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signedOutSendsNothing()
    {
        AccountFixture f;
        // Calls the service directly, with no model involved, to see the sign-in gate in the
        // service itself.
        TaskProbe fetched(f.usage.fetchUsage());
        f.finishWaits();

        QCOMPARE(fetched.result().error().error(), AccountUsageServiceError::notAuthenticated());
        // The refusal happens before any request, so the usage route never appears among the sent
        // requests.
        QVERIFY(!f.server.sent().contains(usageRoute));
    }

    void signedInLoadsWithTheSessionToken()
    {
        AccountFixture f;
        f.signIn();
        f.server.on(usageRoute, 200, accountUsageBody());
        f.refresh();

        QVERIFY(f.model.usageResponse().has_value());
        QCOMPARE(f.model.usageResponse()->user.username, QStringLiteral("ann"));
        // The last request is the usage call, and its header carries the token the sign-in stored.
        QCOMPARE(header(f.transport.requests.last(), "Authorization"), QByteArrayLiteral("Bearer dev-token"));
    }

    void rejectedSessionSignsOut()
    {
        AccountFixture f;
        f.signIn();
        f.server.on(usageRoute, 401, {});
        // The logout route is scripted because the rejected session leads to a backend logout
        // during the sign-out.
        f.server.on(backendLogout, 204, {});
        f.refresh();

        QVERIFY(!f.manager.isAuthenticated());
        QCOMPARE(f.model.usageResponse(), std::nullopt);
        QCOMPARE(f.model.errorMessage(),
                 QStringLiteral("Your Tornic session expired. Sign in again to refresh shared credits."));
        // Exactly one usage request: the 401 is not retried.
        QCOMPARE(f.server.sent().count(usageRoute), 1);
    }
};

QTEST_GUILESS_MAIN(AccountUsageWithAccountTest)
#include "tst_AccountUsageWithAccount.moc"
