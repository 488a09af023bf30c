#include "FakeScheduler.h"
#include "TaskProbe.h"

#include "core/backend/AccountUsageServicing.h"
#include "core/usage/AccountUsageViewModel.h"
#include "core/usage/AuthStateManaging.h"

#include <QTest>

using namespace kavel;
using namespace kavel::testing;
using namespace std::chrono_literals;

namespace {

// Answers each fetch after a second on the fake clock with the next queued result.
class FakeUsageService : public AccountUsageServicing
{
public:
    explicit FakeUsageService(Scheduler &scheduler)
        : m_scheduler(scheduler)
    { }

    QCoro::Task<BackendResult<AccountUsageResponse>> fetchUsage(std::stop_token) override
    {
        ++fetches;
        BackendResult<AccountUsageResponse> answer = answers.takeFirst();
        co_await m_scheduler.sleep(1s);
        co_return answer;
    }

    QList<BackendResult<AccountUsageResponse>> answers;
    int fetches = 0;

private:
    Scheduler &m_scheduler;
};

class FakeAuthState : public AuthStateManaging
{
public:
    bool isAuthenticated() const override { return authenticated; }
    QCoro::Task<bool> recoverFromAuthenticationFailure(AccountUsageServiceError error) override
    {
        recovered.append(error);
        co_return signsOut;
    }

    bool authenticated = true;
    bool signsOut = false;
    QList<AccountUsageServiceError> recovered;
};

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
        service.answers = { response(1), response(2) };

        TaskProbe first(model.refresh(auth));
        QVERIFY(model.isLoading());
        scheduler.advance(1s);
        QVERIFY(first.isReady());
        QCOMPARE(model.usageResponse()->usage.usedUsdMicros, 1);
        QVERIFY(!model.isLoading());

        TaskProbe second(model.refresh(auth));
        QVERIFY(model.isLoading());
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
        service.answers = { response(1), std::unexpected(error) };

        TaskProbe first(model.refresh(auth));
        scheduler.advance(1s);
        TaskProbe second(model.refresh(auth));
        scheduler.advance(1s);

        QVERIFY(second.isReady());
        QCOMPARE(model.usageResponse(), std::nullopt);
        QCOMPARE(model.errorMessage(), message);
        QVERIFY(!model.isLoading());
        QCOMPARE(auth.recovered, QList<AccountUsageServiceError> { error });
    }

    void signedOutClearsWithoutRequest()
    {
        FakeScheduler scheduler;
        FakeUsageService service(scheduler);
        FakeAuthState auth;
        AccountUsageViewModel model(service);
        service.answers = { std::unexpected(AccountUsageServiceError::timeout()) };
        TaskProbe failed(model.refresh(auth));
        scheduler.advance(1s);
        QVERIFY(model.errorMessage().has_value());

        auth.authenticated = false;
        TaskProbe signedOut(model.refresh(auth));
        QVERIFY(signedOut.isReady());
        QCOMPARE(service.fetches, 1);
        QCOMPARE(model.usageResponse(), std::nullopt);
        QCOMPARE(model.errorMessage(), std::nullopt);
        QVERIFY(!model.isLoading());
    }

    void lateAnswerAfterTheModelIsGoneIsDropped()
    {
        FakeScheduler scheduler;
        FakeUsageService service(scheduler);
        FakeAuthState auth;
        service.answers = { response(1) };
        auto model = std::make_unique<AccountUsageViewModel>(service);
        TaskProbe pending(model->refresh(auth));
        model.reset();
        scheduler.advance(1s);
        QVERIFY(pending.isReady());
    }
};

QTEST_GUILESS_MAIN(AccountUsageViewModelTest)
#include "tst_AccountUsageViewModel.moc"
