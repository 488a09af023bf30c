/*
 * Checks the development server's rolling spending window: each charge counts against the
 * allowance until thirty days after it was made, and an account is refused once its used amount
 * reaches the allowance. One test drives the HTTP endpoints under a pinned clock and watches the
 * window close and reopen. The other calls BudgetLedger::summarize directly on built charge lists.
 * translate posts one fixed word translation, so each call is one charge at the configured price.
 */
#include "DevServerHarness.h"

#include "core/backend/AccountUsageResponse.h"
#include "core/backend/BackendQuotaExceededResponse.h"
#include "core/backend/BackendWordTranslationResponse.h"
#include "core/backend/JsonReader.h"
#include "devserver/BudgetLedger.h"

#include <QTest>

using namespace kavel::testing;
using kavel::AccountUsageResponse;
using kavel::BackendQuotaExceededResponse;
using kavel::BackendWordTranslationResponse;
using kavel::decodeJson;
using kavel::devserver::BudgetLedger;
using kavel::devserver::ChargeRecord;
using nlohmann::json;

namespace {

const QDateTime start(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
constexpr qint64 hourMs = 3600 * 1000;

} // namespace

class DevServerBudgetTest : public QObject
{
    Q_OBJECT

private:
    HttpResult translate(DevServerHarness &harness, const QString &token)
    {
        return harness.post(QStringLiteral("/api/translations/translate-word"),
                            { { "text", "hus" }, { "source_language", "SV" }, { "target_language", "EN" } }, token);
    }

private Q_SLOTS:
    void exhaustedBudgetReopensWhenTheOldestChargeLeavesTheWindow()
    {
        // With an allowance of 1,000 and a price of 400, charges are taken at 0, 400 and 800 used,
        // ending at 1,200.
        DevServerHarness harness([](kavel::devserver::DevServerConfig &config) {
            config.allowanceUsdMicros = 1'000;
            config.priceTranslateWordUsdMicros = 400;
            // A one-year token lifetime keeps the token valid across the sixty days the clock is
            // moved.
            config.apiTokenLifetimeSeconds = 365LL * 24 * 3600;
        });
        // Pinning puts every charge at a known instant, so the window edges below are exact.
        harness.clock().pin(start);
        const QString token = harness.signUp(QStringLiteral("q@example.se"), QStringLiteral("q"));
        for (int i = 0; i < 3; ++i) {
            // The third request crosses the allowance and still goes through.
            QCOMPARE(translate(harness, token).status, 200);
            harness.clock().advance(hourMs);
        }
        // Used is now 1,200, at least the allowance, so the fourth call is refused with 403.
        const HttpResult refused = translate(harness, token);
        QCOMPARE(refused.status, 403);
        const auto quota = decodeJson<BackendQuotaExceededResponse>(refused.body);
        QVERIFY2(quota.has_value(), quota ? "" : qPrintable(quota.error()));
        QCOMPARE(quota->error, QStringLiteral("quota_exceeded"));
        QVERIFY(quota->usage.isHardBlocked);
        // 1,200 / 1,000 gives 120 percent, while remaining is held at zero instead of going
        // negative.
        QCOMPARE(quota->usage.usedUsdMicros, 1'200);
        QCOMPARE(quota->usage.remainingUsdMicros, 0);
        QCOMPARE(quota->usage.percentConsumed, 120.0);
        // The first charge was made at start, so the account reopens when that charge leaves the
        // window thirty days later.
        QCOMPARE(quota->usage.nextAvailableAt.value_or(QDateTime()), start.addDays(30));
        // The verification endpoint shares the budget.
        QCOMPARE(harness
                     .post(QStringLiteral("/api/translations/verify-text"),
                           { { "text", "house" }, { "source_language", "EN" }, { "translation_language", "English" } },
                           token)
                     .status,
                 403);

        // One millisecond before that edge the oldest charge still counts.
        harness.clock().pin(start.addDays(30).addMSecs(-1));
        QCOMPARE(translate(harness, token).status, 403);
        // At the edge it no longer counts: 1,200 − 400 = 800 is under the allowance, so the call
        // passes and is charged, bringing used back to 1,200.
        harness.clock().pin(start.addDays(30));
        const HttpResult reopenedAnswer = translate(harness, token);
        QCOMPARE(reopenedAnswer.status, 200);
        const auto reopened = decodeJson<BackendWordTranslationResponse>(reopenedAnswer.body);
        QVERIFY2(reopened.has_value(), reopened ? "" : qPrintable(reopened.error()));
        QCOMPARE(reopened->usage.usedUsdMicros, 1'200);
        // The oldest charge still counted is now the one an hour after start, so its exit is the
        // next reopening.
        QCOMPARE(reopened->usage.nextAvailableAt.value_or(QDateTime()), start.addSecs(3600).addDays(30));

        // Sixty days on, even the charge made at start plus thirty days has left the window, so
        // nothing is used and no reopening time is given.
        harness.clock().pin(start.addDays(60));
        const auto usage
            = decodeJson<AccountUsageResponse>(harness.get(QStringLiteral("/api/account/usage"), token).body);
        QVERIFY2(usage.has_value(), usage ? "" : qPrintable(usage.error()));
        QCOMPARE(usage->usage.usedUsdMicros, 0);
        QVERIFY(!usage->usage.isHardBlocked);
        QVERIFY(!usage->usage.nextAvailableAt.has_value());
    }

    void summary_data()
    {
        QTest::addColumn<QList<qint64>>("amounts");
        QTest::addColumn<qint64>("allowance");
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<int>("reopeningCharge"); // index of the charge whose exit is named; -1 none
        QTest::newRow("nothing spent") << QList<qint64> {} << qint64(1000) << qint64(1000) << false << -1;
        // 300 + 200 = 500 leaves 500; while the account is open, the time named is still the
        // oldest charge's exit.
        QTest::newRow("open: the oldest charge's exit")
            << QList<qint64> { 300, 200 } << qint64(1000) << qint64(500) << false << 0;
        QTest::newRow("exactly spent is blocked")
            << QList<qint64> { 600, 400 } << qint64(1000) << qint64(0) << true << 0;
        // 100 + 100 + 900 = 1,100. Dropping the first charge leaves 1,000, still blocked because
        // equal counts as spent; dropping the second leaves 900, so the second charge's exit
        // reopens the account.
        QTest::newRow("two charges must leave")
            << QList<qint64> { 100, 100, 900 } << qint64(1000) << qint64(0) << true << 1;
        // With zero allowance even an empty ledger is blocked, but with no charge to leave there
        // is no reopening time.
        QTest::newRow("no allowance") << QList<qint64> {} << qint64(0) << qint64(0) << true << -1;
    }

    void summary()
    {
        QFETCH(QList<qint64>, amounts);
        QFETCH(qint64, allowance);
        QFETCH(qint64, remaining);
        QFETCH(bool, blocked);
        QFETCH(int, reopeningCharge);
        QList<ChargeRecord> charges;
        for (qsizetype i = 0; i < amounts.size(); ++i) {
            // Charges are one minute apart and oldest first, so index order is age order.
            charges.append(ChargeRecord { start.addSecs(60 * i), amounts[i] });
        }
        const auto usage = BudgetLedger::summarize(charges, allowance);
        QCOMPARE(usage.remainingUsdMicros, remaining);
        QCOMPARE(usage.isHardBlocked, blocked);
        QCOMPARE(usage.windowDays, 30);
        QCOMPARE(usage.nextAvailableAt.has_value(), reopeningCharge >= 0);
        if (reopeningCharge >= 0) {
            QCOMPARE(*usage.nextAvailableAt, charges[reopeningCharge].chargedAt.addDays(30));
        }
    }
};

QTEST_GUILESS_MAIN(DevServerBudgetTest)
#include "tst_devserver_budget.moc"
