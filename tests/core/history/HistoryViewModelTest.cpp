/*
 * Checks the history screen logic: HistoryViewModel's filter and search over a
 * KavelTranslationHistory, historyGroup, which puts a timestamp into an age group,
 * historyTimeText's short time label, and the order of sections. Every date is made in Stockholm
 * time, and every calendar pairs that zone with a chosen first day of the week and UK English.
 * Fixture wires a fake preference store, settings, a fake clock set to the test's now, a
 * notification center and the history. The view model is built after the records are added and is
 * read through its sections, whose entries are indexes into entries().
 */
#include "core/history/HistoryViewModel.h"
#include "core/app/NotificationCenter.h"
#include "core/history/HistoryGroup.h"
#include "core/history/KavelTranslationHistory.h"
#include "core/settings/KavelSettings.h"

#include "FakePreferenceStore.h"
#include "FakeScheduler.h"

#include <QTest>

using namespace kavel;
using namespace kavel::testing;

namespace {

// Stockholm is one hour ahead of UTC in mid-March, so a late UTC evening can fall on the next
// local day, as the last ageGroups row needs.
const QTimeZone kStockholm(QByteArrayLiteral("Europe/Stockholm"));

// Without an hour and minute a date falls at noon, well away from either midnight.
QDateTime local(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), kStockholm);
}

HistoryCalendar calendar(Qt::DayOfWeek firstDay)
{
    // The locale decides the month abbreviations historyTimeText produces, such as Mar.
    return HistoryCalendar { kStockholm, firstDay, QLocale(QLocale::English, QLocale::UnitedKingdom) };
}

Translation record(const QString &original, const QString &translated, TranslationCategory category,
                   const QDateTime &when, std::optional<QString> context = std::nullopt)
{
    // Each record gets a fresh id, goes English to Swedish with the sixth field empty, and stores
    // when as Translation::referenceSeconds.
    return Translation { QUuid::createUuid(),
                         original,
                         translated,
                         Language::english,
                         Language::swedish,
                         std::nullopt,
                         Translation::referenceSeconds(when),
                         std::move(context),
                         category };
}

} // namespace

class HistoryViewModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filterAndSearch_data()
    {
        QTest::addColumn<HistoryFilter>("filter");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected"); // original texts, in list order

        // In list order, newest first: École is 60 s old, Good mornin 120 s, hello world a day and
        // tack 40 days.
        const QStringList all { QStringLiteral("École"), QStringLiteral("Good mornin"), QStringLiteral("hello world"),
                                QStringLiteral("tack") };
        QTest::newRow("all") << HistoryFilter::all << QString() << all;
        QTest::newRow("translations") << HistoryFilter::translations << QString()
                                      << QStringList { QStringLiteral("École"), QStringLiteral("hello world"),
                                                       QStringLiteral("tack") };
        QTest::newRow("verifications") << HistoryFilter::verifications << QString()
                                       << QStringList { QStringLiteral("Good mornin") };
        QTest::newRow("upper-case search finds lower-case text")
            << HistoryFilter::all << QStringLiteral("HELLO") << QStringList { QStringLiteral("hello world") };
        QTest::newRow("case folding beyond ASCII")
            << HistoryFilter::all << QStringLiteral("éCO") << QStringList { QStringLiteral("École") };
        // Hej matches only the translated text hej världen.
        QTest::newRow("the translation is searched")
            << HistoryFilter::all << QStringLiteral("Hej") << QStringList { QStringLiteral("hello world") };
        // tack's context holds grateful, yet the expected list is empty.
        QTest::newRow("context is not searched") << HistoryFilter::all << QStringLiteral("grateful") << QStringList();
        // A single space matches Good mornin and hello world, whose texts contain spaces, but not
        // tack or École, whose original and translated texts have none.
        QTest::newRow("a space counts") << HistoryFilter::all << QStringLiteral(" ")
                                        << QStringList { QStringLiteral("Good mornin"), QStringLiteral("hello world") };
        QTest::newRow("filter and search together")
            << HistoryFilter::verifications << QStringLiteral("hello") << QStringList();
    }
    void filterAndSearch()
    {
        QFETCH(HistoryFilter, filter);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);

        // Noon on 11 March 2026; the record ages below are offsets from it.
        const QDateTime now = local(2026, 3, 11);
        Fixture fixture(now);
        fixture.history.addTranslation(record(QStringLiteral("tack"), QStringLiteral("thanks"),
                                              TranslationCategory::translation, now.addDays(-40),
                                              QStringLiteral("I am grateful")));
        fixture.history.addTranslation(record(QStringLiteral("hello world"), QStringLiteral("hej världen"),
                                              TranslationCategory::translation, now.addDays(-1)));
        fixture.history.addTranslation(record(QStringLiteral("Good mornin"), QStringLiteral("One spelling error"),
                                              TranslationCategory::verification, now.addSecs(-120)));
        fixture.history.addTranslation(record(QStringLiteral("École"), QStringLiteral("skola"),
                                              TranslationCategory::translation, now.addSecs(-60)));
        HistoryViewModel viewModel(fixture.history, fixture.notifications, fixture.clock, calendar(Qt::Monday));
        viewModel.setSelectedFilter(filter);
        // Both filter and search are set before the sections are read.
        viewModel.setSearchText(search);

        QStringList listed;
        for (const HistorySection &section : viewModel.sections()) {
            // Sections hold indexes into entries(), so walking them in order gives the listed
            // order.
            for (const qsizetype entry : section.entries) {
                listed.append(viewModel.entries()[entry].record.originalText);
            }
        }
        QCOMPARE(listed, expected);
    }

    void ageGroups_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("timestamp");
        QTest::addColumn<Qt::DayOfWeek>("firstDay");
        QTest::addColumn<HistoryGroup>("expected");

        // 11 March 2026 is a Wednesday, so a Monday-first week began on the 9th and a Sunday-first
        // week on the 8th.
        const QDateTime wednesday = local(2026, 3, 11, 10);
        QTest::newRow("five minutes ago") << wednesday << wednesday.addSecs(-300) << Qt::Monday << HistoryGroup::today;
        // Tuesday the 10th is also in this week, but yesterday wins.
        QTest::newRow("23:59 yesterday") << wednesday << local(2026, 3, 10, 23, 59) << Qt::Monday
                                         << HistoryGroup::yesterday;
        QTest::newRow("00:00 today") << wednesday << local(2026, 3, 11, 0, 0) << Qt::Monday << HistoryGroup::today;
        QTest::newRow("Monday of this week") << wednesday << local(2026, 3, 9) << Qt::Monday << HistoryGroup::thisWeek;
        // Sunday the 8th lies before a Monday-first week and falls back to thisMonth, while a
        // Sunday-first week starts that day.
        QTest::newRow("Sunday, Monday-first week")
            << wednesday << local(2026, 3, 8) << Qt::Monday << HistoryGroup::thisMonth;
        QTest::newRow("Sunday, Sunday-first week")
            << wednesday << local(2026, 3, 8) << Qt::Sunday << HistoryGroup::thisWeek;
        QTest::newRow("Saturday, Sunday-first week")
            << wednesday << local(2026, 3, 7) << Qt::Sunday << HistoryGroup::thisMonth;
        QTest::newRow("Saturday on a Monday, Monday-first")
            << local(2026, 3, 9) << local(2026, 3, 7) << Qt::Monday << HistoryGroup::thisMonth;
        QTest::newRow("first of the month")
            << local(2026, 3, 25) << local(2026, 3, 1, 0, 5) << Qt::Monday << HistoryGroup::thisMonth;
        QTest::newRow("last day of last month")
            << local(2026, 3, 25) << local(2026, 2, 28, 23, 59) << Qt::Monday << HistoryGroup::older;
        // Monday 30 March is in last month but in the week of Thursday 2 April, so the week is
        // checked before the month.
        QTest::newRow("a week across the month end")
            << local(2026, 4, 2) << local(2026, 3, 30) << Qt::Monday << HistoryGroup::thisWeek;
        // Sunday 29 March is outside a Monday-first week and in last month, so it is older, yet a
        // Sunday-first week begins on it.
        QTest::newRow("last month, before this week")
            << local(2026, 4, 2) << local(2026, 3, 29) << Qt::Monday << HistoryGroup::older;
        QTest::newRow("last month, Sunday-first week")
            << local(2026, 4, 2) << local(2026, 3, 29) << Qt::Sunday << HistoryGroup::thisWeek;
        QTest::newRow("new year's eve on new year's day")
            << local(2027, 1, 1, 9) << local(2026, 12, 31, 23, 30) << Qt::Monday << HistoryGroup::yesterday;
        // 1 January 2027 is a Friday: a Monday-first week began on 28 December 2026 and a
        // Sunday-first one on the 27th.
        QTest::newRow("a week across the year end")
            << local(2027, 1, 1, 9) << local(2026, 12, 28) << Qt::Monday << HistoryGroup::thisWeek;
        QTest::newRow("before the week across the year end, Monday-first")
            << local(2027, 1, 1, 9) << local(2026, 12, 27) << Qt::Monday << HistoryGroup::older;
        QTest::newRow("before the week across the year end, Sunday-first")
            << local(2027, 1, 1, 9) << local(2026, 12, 27) << Qt::Sunday << HistoryGroup::thisWeek;
        // A month match also needs the same year.
        QTest::newRow("same month last year")
            << local(2026, 3, 25) << local(2025, 3, 25) << Qt::Monday << HistoryGroup::older;
        // 23:30 UTC is already the next day in Stockholm.
        QTest::newRow("the user's time zone decides the day")
            << wednesday << QDateTime(QDate(2026, 3, 10), QTime(23, 30), QTimeZone::utc()) << Qt::Monday
            << HistoryGroup::today;
    }
    void ageGroups()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, timestamp);
        QFETCH(Qt::DayOfWeek, firstDay);
        QFETCH(HistoryGroup, expected);
        QCOMPARE(historyGroup(timestamp, now, calendar(firstDay)), expected);
    }

    void timeText_data()
    {
        QTest::addColumn<QDateTime>("timestamp");
        QTest::addColumn<QString>("expected");
        // Today's entries show hours and minutes, and other days show day and short month, with no
        // leading zero and no year, even in another year.
        QTest::newRow("today") << local(2026, 3, 11, 9, 5) << QStringLiteral("09:05");
        QTest::newRow("yesterday") << local(2026, 3, 10, 22, 0) << QStringLiteral("10 Mar");
        QTest::newRow("no leading zero") << local(2025, 3, 5) << QStringLiteral("5 Mar");
    }
    void timeText()
    {
        QFETCH(QDateTime, timestamp);
        QFETCH(QString, expected);
        QCOMPARE(historyTimeText(timestamp, local(2026, 3, 11, 10), calendar(Qt::Monday)), expected);
    }

    void sectionsFollowTheGroupOrderAndSkipEmptyOnes()
    {
        const QDateTime now = local(2026, 3, 11, 10);
        Fixture fixture(now);
        // One record each from a year back, yesterday and two hours ago, with its ISO time as the
        // original text.
        for (const QDateTime &when : { local(2025, 6, 1), local(2026, 3, 10), local(2026, 3, 11, 8) }) {
            fixture.history.addTranslation(
                record(when.toString(Qt::ISODate), QStringLiteral("x"), TranslationCategory::translation, when));
        }
        HistoryViewModel viewModel(fixture.history, fixture.notifications, fixture.clock, calendar(Qt::Monday));
        QList<HistoryGroup> groups;
        for (const HistorySection &section : viewModel.sections()) {
            groups.append(section.group);
        }
        // Only groups with entries get a section: thisWeek and thisMonth are empty here and
        // absent, and the rest keep the order today, yesterday, older.
        QCOMPARE(groups, (QList<HistoryGroup> { HistoryGroup::today, HistoryGroup::yesterday, HistoryGroup::older }));
    }

private:
    // Members are built in declaration order, so the store, settings, clock and notification
    // center exist before the history that is given them.
    struct Fixture
    {
        explicit Fixture(const QDateTime &now)
            : clock(now)
        { }
        FakePreferenceStore store;
        KavelSettings settings { store, [] { return Language(Language::english); } };
        // Starts at the test's now and is the clock handed to the view model.
        FakeScheduler clock;
        NotificationCenter notifications;
        KavelTranslationHistory history { store, settings, clock, notifications };
    };
};

QTEST_GUILESS_MAIN(HistoryViewModelTest)
#include "HistoryViewModelTest.moc"
