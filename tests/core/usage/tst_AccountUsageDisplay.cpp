/*
 * Checks how account usage is put into words: the formatter renders micro-dollar amounts and
 * date-times for an explicit locale, and the account copy builds its quota sentences from a
 * summary using the default locale. The data functions feed rows through QFETCH into the matching
 * test function. init sets the default locale back to en_US before every test function, so the one
 * test that switches to de_DE does not leak into the others. Expected strings that need the
 * no-break characters locale data inserts are built from the two QChar constants, because those
 * characters look like plain spaces.
 */
#include "core/usage/AccountUsageDisplayFormatter.h"
#include "core/usage/MacAccountCopy.h"

#include <QTest>

using namespace kavel;

namespace {

// The separator the sv_SE and de_DE rows expect between the amount and the currency sign.
const QChar noBreakSpace(0x00A0);
// The separator the en_US date rows expect between the time and "AM".
const QChar narrowNoBreakSpace(0x202F);

// Amounts are in micros, a million per dollar, so 5,000,000 shows as $5.00 and 1,200,000 as $1.20.
// Without nextAvailableAt the sentences below use the rolling-window wording; with it they name
// the date.
AccountUsageSummary usage(std::optional<QDateTime> nextAvailableAt = std::nullopt)
{
    AccountUsageSummary summary;
    summary.windowDays = 30;
    summary.monthlyAllowanceUsdMicros = 5'000'000;
    summary.usedUsdMicros = 1'200'000;
    summary.nextAvailableAt = std::move(nextAvailableAt);
    return summary;
}

// The seconds (30) never appear in the expected texts, because the short time format drops them.
const QDateTime instant(QDate(2025, 3, 1), QTime(10, 15, 30), Qt::UTC);

} // namespace

class AccountUsageDisplayTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function, so sentencesFollowTheCurrentLocale cannot change what later
    // tests see.
    void init() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void currencyInLocale_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");

        // 2,500,000 micros is 2.5 dollars. sv_SE writes the sign as "US$" and de_DE as "$", both
        // after the number.
        QTest::newRow("en_US") << qint64(2'500'000) << QStringLiteral("en_US") << QStringLiteral("$2.50");
        QTest::newRow("sv_SE") << qint64(2'500'000) << QStringLiteral("sv_SE")
                               << QStringLiteral("2,50") + noBreakSpace + QStringLiteral("US$");
        QTest::newRow("de_DE") << qint64(2'500'000) << QStringLiteral("de_DE")
                               << QStringLiteral("2,50") + noBreakSpace + u'$';
        QTest::newRow("zero") << qint64(0) << QStringLiteral("en_US") << QStringLiteral("$0.00");
        QTest::newRow("zero sv_SE") << qint64(0) << QStringLiteral("sv_SE")
                                    << QStringLiteral("0,00") + noBreakSpace + QStringLiteral("US$");
        // One micro is 0.000001 dollars, which rounds to zero cents.
        QTest::newRow("one micro") << qint64(1) << QStringLiteral("en_US") << QStringLiteral("$0.00");
        // 1,236,000 micros is 1.236 dollars, which rounds up to 1.24.
        QTest::newRow("rounds to cents") << qint64(1'236'000) << QStringLiteral("en_US") << QStringLiteral("$1.24");
        QTest::newRow("negative") << qint64(-1'500'000) << QStringLiteral("en_US") << QStringLiteral("-$1.50");
        // 1,234,567,891,000 micros is 1,234,567.891 dollars, so it shows as 1,234,567.89 with
        // en_US thousands grouping.
        QTest::newRow("grouping") << qint64(1'234'567'891'000) << QStringLiteral("en_US")
                                  << QStringLiteral("$1,234,567.89");
        // qint64's maximum, 9,223,372,036,854,775,807 micros, is 9,223,372,036,854.775807 dollars,
        // which rounds to .78. The minimum, one micro further from zero, shows as the same figure
        // with a minus.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << QStringLiteral("en_US")
                                 << QStringLiteral("$9,223,372,036,854.78");
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << QStringLiteral("en_US")
                                  << QStringLiteral("-$9,223,372,036,854.78");
    }

    void currencyInLocale()
    {
        QFETCH(qint64, micros);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // currencyString takes the locale as an argument, unlike the copy sentences, which read
        // the default.
        QCOMPARE(AccountUsageDisplayFormatter::currencyString(micros, QLocale(locale)), expected);
    }

    void mediumDateShortTime_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en_US") << QStringLiteral("en_US")
                               << QStringLiteral("Mar 1, 2025, 10:15") + narrowNoBreakSpace + QStringLiteral("AM");
        // de_DE writes the medium date numerically with a day-first order and no AM/PM, while
        // sv_SE spells out the month and uses no comma.
        QTest::newRow("de_DE") << QStringLiteral("de_DE") << QStringLiteral("01.03.2025, 10:15");
        QTest::newRow("sv_SE") << QStringLiteral("sv_SE") << QStringLiteral("1 mars 2025 10:15");
    }

    void mediumDateShortTime()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(AccountUsageDisplayFormatter::dateTimeString(instant, QLocale(locale)), expected);
    }

    void quotaSentences()
    {
        // Matches the en_US row of mediumDateShortTime, since init has made en_US the default.
        const QString date = QStringLiteral("Mar 1, 2025, 10:15") + narrowNoBreakSpace + QStringLiteral("AM");
        QCOMPARE(MacAccountCopy::sharedQuotaWindowSummary(usage()),
                 QStringLiteral("Used $1.20 of $5.00 over the last 30 days."));
        QCOMPARE(MacAccountCopy::sharedQuotaBlockedDetail(usage()),
                 QStringLiteral("Your shared translation budget is exhausted until older usage falls out of the "
                                "rolling window."));
        // Passing a time to usage() switches each sentence from the rolling-window wording to one
        // that names the date.
        QCOMPARE(MacAccountCopy::sharedQuotaBlockedDetail(usage(instant)),
                 QStringLiteral("Your shared translation budget is exhausted until ") + date + u'.');
        QCOMPARE(MacAccountCopy::sharedQuotaAvailabilityLabel(usage()),
                 QStringLiteral("Translations will resume once older usage leaves the rolling window."));
        QCOMPARE(MacAccountCopy::sharedQuotaAvailabilityLabel(usage(instant)),
                 QStringLiteral("Translations unblock at ") + date + u'.');

        AccountUsageSummary week = usage();
        // Only the day count changes, so the suffix check shows windowDays reaches the sentence.
        week.windowDays = 7;
        QVERIFY(MacAccountCopy::sharedQuotaWindowSummary(week).endsWith(QStringLiteral(" over the last 7 days.")));
    }

    void sentencesFollowTheCurrentLocale()
    {
        // The sentence stays English, but both amounts follow the new default, giving "1,20" plus
        // the separator and "$".
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        QCOMPARE(MacAccountCopy::sharedQuotaWindowSummary(usage()),
                 QStringLiteral("Used 1,20") + noBreakSpace + QStringLiteral("$ of 5,00") + noBreakSpace
                     + QStringLiteral("$ over the last 30 days."));
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(AccountUsageDisplayTest)
#include "tst_AccountUsageDisplay.moc"
