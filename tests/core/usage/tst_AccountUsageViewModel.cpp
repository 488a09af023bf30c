/*
 * Drives AccountUsageViewModel against a fake usage service, fake scheduler and fake auth state,
 * and watches each refresh task through a TaskProbe. The fake service hands out service.answers
 * one per fetch in the order queued, and each test advances the fake scheduler one second for an
 * answer to arrive. The tests check four things: the last figures stay visible while a reload
 * runs; a failure drops the old response, shows one message and passes the error to the auth
 * state; a signed-out refresh clears everything without fetching; and a model destroyed
 * mid-request still lets its task finish.
 */
#include "FakeAuthState.h"
#include "FakeScheduler.h"
#include "FakeUsageService.h"
#include "TaskProbe.h"

#include "core/usage/AccountUsageViewModel.h"

#include <QTest>

using namespace kavel;
using namespace kavel::testing;
using namespace std::chrono_literals;

namespace {

// The used amount tells the tests which queued answer the model is showing, 1 for the first and 2
// for the second.
AccountUsageResponse response(qint64 used)
{
    AccountUsageResponse answer;
    answer.user.username = QStringLiteral("ann");
    answer.usage.usedUsdMicros = used;
    return answer;
}

} // namespace

class AccountUsageViewModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsAndKeepsOldFiguresWhileLoading()
    {
        FakeScheduler scheduler;
        FakeUsageService service(scheduler);
        FakeAuthState auth;
        AccountUsageViewModel model(service);
        // Two answers for two refreshes: the first refresh gets the usage of 1, the second the
        // usage of 2.
        service.answers = { response(1), response(2) };

        TaskProbe first(model.refresh(auth));
        // Loading is already true when refresh returns, before any time passes.
        QVERIFY(model.isLoading());
        scheduler.advance(1s);
        QVERIFY(first.isReady());
        QCOMPARE(model.usageResponse()->usage.usedUsdMicros, 1);
        QVERIFY(!model.isLoading());

        TaskProbe second(model.refresh(auth));
        QVERIFY(model.isLoading());
        // During the second load the model still shows the first answer rather than an empty
        // state.
        QCOMPARE(model.usageResponse()->usage.usedUsdMicros, 1);
        scheduler.advance(1s);
        QCOMPARE(model.usageResponse()->usage.usedUsdMicros, 2);
        QCOMPARE(model.errorMessage(), std::nullopt);
    }

    void failuresShowOneMessage_data()
    {
        QTest::addColumn<AccountUsageServiceError>("error");
        QTest::addColumn<bool>("signsOut");
        QTest::addColumn<QString>("message");
        // The server-error message carries the status code. Rejecting the session is paired with
        // signsOut true, and that row expects the expired-session text.
        QTest::newRow("server error") << AccountUsageServiceError::serverError(500) << false
                                      << QStringLiteral("Server error (500)");
        QTest::newRow("session rejected") << AccountUsageServiceError::unauthorized() << true
                                          << QStringLiteral("Your Tornic session expired. Sign in again to refresh "
                                                            "shared credits.");
    }

    void failuresShowOneMessage()
    {
        QFETCH(AccountUsageServiceError, error);
        QFETCH(bool, signsOut);
        QFETCH(QString, message);
        FakeScheduler scheduler;
        FakeUsageService service(scheduler);
        FakeAuthState auth;
        auth.signsOut = signsOut;
        AccountUsageViewModel model(service);
        // A success first, so the test can see that the following failure also drops the earlier
        // response.
        service.answers = { response(1), std::unexpected(error) };

        TaskProbe first(model.refresh(auth));
        scheduler.advance(1s);
        TaskProbe second(model.refresh(auth));
        scheduler.advance(1s);

        QVERIFY(second.isReady());
        QCOMPARE(model.usageResponse(), std::nullopt);
        QCOMPARE(model.errorMessage(), message);
        QVERIFY(!model.isLoading());
        // The failing error is handed to the auth state exactly once, and the successful fetch
        // adds nothing to the list.
        QCOMPARE(auth.recovered, QList<AccountUsageServiceError> { error });
    }

    void signedOutClearsWithoutRequest()
    {
        FakeScheduler scheduler;
        FakeUsageService service(scheduler);
        FakeAuthState auth;
        AccountUsageViewModel model(service);
        // A timeout first leaves an error message on display, which the signed-out refresh must
        // then clear.
        service.answers = { std::unexpected(AccountUsageServiceError::timeout()) };
        TaskProbe failed(model.refresh(auth));
        scheduler.advance(1s);
        QVERIFY(model.errorMessage().has_value());

        auth.authenticated = false;
        TaskProbe signedOut(model.refresh(auth));
        // Ready without advancing the scheduler, and the fetch count stays at the one from the
        // earlier refresh, so a signed-out refresh finishes at once without contacting the
        // service.
        QVERIFY(signedOut.isReady());
        QCOMPARE(service.fetches, 1);
        QCOMPARE(model.usageResponse(), std::nullopt);
        // The stale timeout message is cleared along with the response.
        QCOMPARE(model.errorMessage(), std::nullopt);
        QVERIFY(!model.isLoading());
    }

    void lateAnswerAfterTheModelIsGoneIsDropped()
    {
        FakeScheduler scheduler;
        FakeUsageService service(scheduler);
        FakeAuthState auth;
        service.answers = { response(1) };
        // Held in a unique_ptr so it can be destroyed while its request is still pending.
        auto model = std::make_unique<AccountUsageViewModel>(service);
        TaskProbe pending(model->refresh(auth));
        model.reset();
        scheduler.advance(1s);
        // The pending task still completes once time advances, even though its model no longer
        // exists.
        QVERIFY(pending.isReady());
    }
};

QTEST_GUILESS_MAIN(AccountUsageViewModelTest)
#include "tst_AccountUsageViewModel.moc"
