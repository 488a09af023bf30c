/*
 * Tests HistoryWindow and its HistoryView against a real KavelTranslationHistory over an in-memory
 * preference store and a fake clock fixed at kNow. init rebuilds every object for each test in
 * dependency order, and cleanup destroys the window before the history it shows. The calendar
 * callback fixes the zone, a Monday week start and UK English, so section headers and times come
 * out the same on any machine. The private helpers show the window and lay out its list, find rows
 * by id, click them, trigger context-menu items and read headers and the empty-state title.
 */
#include "core/app/NotificationCenter.h"
#include "core/history/HistoryListModel.h"
#include "core/history/KavelTranslationHistory.h"
#include "core/settings/KavelSettings.h"
#include "ui/history/HistoryView.h"
#include "ui/history/HistoryWindow.h"

#include "FakeAppShell.h"
#include "FakePreferenceStore.h"
#include "FakeScheduler.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;

namespace {

// The same zone feeds the clock and the calendar, so a record at kNow shows as "10:00".
const QTimeZone kZone(QByteArrayLiteral("Europe/Stockholm"));
// A Wednesday.
const QDateTime kNow(QDate(2026, 3, 11), QTime(10, 0), kZone);

Translation record(const QString &original, const QDateTime &when)
{
    // Each record gets a fresh identifier, so records with the same text still make distinct rows.
    return Translation { QUuid::createUuid(),
                         original,
                         original + QStringLiteral(" (sv)"),
                         Language::english,
                         Language::swedish,
                         std::nullopt,
                         Translation::referenceSeconds(when),
                         std::nullopt,
                         TranslationCategory::translation };
}

} // namespace

class TestHistoryWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<FakePreferenceStore>();
        m_settings = std::make_unique<KavelSettings>(*m_store, [] { return Language(Language::english); });
        m_clock = std::make_unique<FakeScheduler>(kNow);
        m_notifications = std::make_unique<NotificationCenter>();
        m_history = std::make_unique<KavelTranslationHistory>(*m_store, *m_settings, *m_clock, *m_notifications);
        m_appShell = std::make_unique<FakeAppShell>();
        m_window = std::make_unique<HistoryWindow>(*m_history, *m_notifications, *m_clock, *m_appShell, [] {
            return HistoryCalendar { kZone, Qt::Monday, QLocale(QLocale::English, QLocale::UnitedKingdom) };
        });
    }
    void cleanup()
    {
        // The window goes before the history it was built on.
        m_window.reset();
        m_history.reset();
    }

    void opensAtItsSizeAndRaisesTheSameWindow()
    {
        m_window->show();
        QWidget *first = m_window->window();
        QCOMPARE(first->windowTitle(), QStringLiteral("Translation History"));
        QCOMPARE(first->size(), QSize(600, 500));
        QCOMPARE(first->minimumSize(), QSize(450, 350));
        m_window->show();
        QCOMPARE(m_window->window(), first);
        // Each show activates the application, even when it only raises the existing window.
        QCOMPARE(m_appShell->activations, 2);
    }

    void practiceHidesTheTranslationUntilClicked()
    {
        const Translation word = record(QStringLiteral("hello"), kNow.addSecs(-60));
        m_history->addTranslation(word);
        HistoryView *view = show();
        // Re-reads the role on every call, so each check sees the row's current state.
        const auto hidden = [&] { return rowOf(view, word.id).data(HistoryListModel::TranslationHiddenRole).toBool(); };
        QVERIFY(!hidden());

        // A click outside practice does nothing.
        click(view, word.id);
        QVERIFY(!hidden());
        QVERIFY(!rowOf(view, word.id).data(HistoryListModel::IsRevealedRole).toBool());

        // A true result also proves the menu offered the item.
        QCOMPARE(chooseFromMenu(view, word.id, QStringLiteral("Practice")), true);
        QVERIFY(hidden());
        click(view, word.id);
        QVERIFY(!hidden());
        QVERIFY(rowOf(view, word.id).data(HistoryListModel::IsRevealedRole).toBool());
        click(view, word.id);
        QVERIFY(hidden());
        click(view, word.id);
        QVERIFY(!hidden());
        // The keyboard does what the click does.
        view->list()->setCurrentIndex(rowOf(view, word.id));
        QTest::keyClick(view->list(), Qt::Key_Space);
        QVERIFY(hidden());
        QTest::keyClick(view->list(), Qt::Key_Space);
        QVERIFY(!hidden());

        QCOMPARE(chooseFromMenu(view, word.id, QStringLiteral("Stop Practice")), true);
        QVERIFY(!hidden());
        QVERIFY(!rowOf(view, word.id).data(HistoryListModel::IsPracticingRole).toBool());
        // Practising again starts hidden, even though it was revealed before.
        QCOMPARE(chooseFromMenu(view, word.id, QStringLiteral("Practice")), true);
        QVERIFY(hidden());
    }

    void deletingTheLastRecordOfASectionRemovesTheSection()
    {
        const Translation yesterday = record(QStringLiteral("igår"), kNow.addDays(-1));
        m_history->addTranslation(yesterday);
        m_history->addTranslation(record(QStringLiteral("idag"), kNow.addSecs(-60)));
        HistoryView *view = show();
        // Sections are ordered newest first, even though yesterday's record was added before
        // today's.
        QCOMPARE(headers(view), (QStringList { QStringLiteral("Today"), QStringLiteral("Yesterday") }));

        QCOMPARE(chooseFromMenu(view, yesterday.id, QStringLiteral("Delete")), true);
        QCOMPARE(headers(view), QStringList { QStringLiteral("Today") });
        // Deleting from the view also removes the record from the history itself.
        QCOMPARE(m_history->getHistory().size(), 1);
    }

    void aRecordAddedWhileOpenAppearsAtTheTopOfToday()
    {
        m_history->addTranslation(record(QStringLiteral("older"), kNow.addDays(-30)));
        HistoryView *view = show();
        QCOMPARE(headers(view), QStringList { QStringLiteral("Older") });

        m_history->addTranslation(record(QStringLiteral("fresh"), kNow));
        // Worked count: Today header, "fresh", Older header and "older" make 4 rows. It is polled
        // because the view may update after the add returns.
        QTRY_COMPARE(view->model()->rowCount(), 4);
        QCOMPARE(view->model()->index(0, 0).data().toString(), QStringLiteral("Today"));
        QCOMPARE(view->model()->index(1, 0).data().toString(), QStringLiteral("fresh"));
        QCOMPARE(view->model()->index(1, 0).data(HistoryListModel::TimeTextRole).toString(), QStringLiteral("10:00"));
    }

    void clearingAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("remaining");
        QTest::newRow("cancel") << QStringLiteral("Cancel") << 1;
        QTest::newRow("clear all") << QStringLiteral("Clear All") << 0;
    }
    void clearingAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(int, remaining);
        m_history->addTranslation(record(QStringLiteral("hello"), kNow));
        HistoryView *view = show();
        auto *trash = view->findChild<QAbstractButton *>(QStringLiteral("historyClearButton"));
        QVERIFY(trash->isVisible());

        QTest::mouseClick(trash, Qt::LeftButton);
        auto *box = view->findChild<QMessageBox *>();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Clear History"));
        QCOMPARE(box->text(),
                 QStringLiteral("Are you sure you want to clear all translation history? This cannot be "
                                "undone."));
        QAbstractButton *choice = nullptr;
        for (QAbstractButton *candidate : box->buttons()) {
            // Removes mnemonic markers, so "&Cancel" still matches "Cancel".
            if (candidate->text().remove(u'&') == answer) {
                choice = candidate;
            }
        }
        QVERIFY(choice);
        QTest::mouseClick(choice, Qt::LeftButton);

        QCOMPARE(m_history->getHistory().size(), remaining);
        // The trash button is shown only while some history remains.
        QCOMPARE(trash->isVisible(), remaining > 0);
        QCOMPARE(emptyTitle(view), remaining ? QString() : QStringLiteral("No translations yet"));
    }

    void theEmptyStateDependsOnlyOnTheSearchText()
    {
        m_history->addTranslation(record(QStringLiteral("hello"), kNow));
        HistoryView *view = show();
        // Verifications only: nothing listed, but nothing was searched for.
        const QList<QAbstractButton *> segments
            = view->findChild<QWidget *>(QStringLiteral("historyFilter"))->findChildren<QAbstractButton *>();
        QTest::mouseClick(segments.at(2), Qt::LeftButton);
        QCOMPARE(emptyTitle(view), QStringLiteral("No translations yet"));
        QVERIFY(view->findChild<QAbstractButton *>(QStringLiteral("historyClearButton"))->isVisible());

        // Switching back to the first segment before typing makes the empty result come from the
        // search text alone.
        QTest::mouseClick(segments.at(0), Qt::LeftButton);
        QTest::keyClicks(view->findChild<QLineEdit *>(QStringLiteral("historySearchField")), QStringLiteral("zz"));
        QCOMPARE(emptyTitle(view), QStringLiteral("No results found"));
    }

private:
    HistoryView *show()
    {
        m_window->show();
        auto *view = m_window->window()->findChild<HistoryView *>();
        // Forces the list's layout now, so visualRect in click gives a valid rectangle before
        // anything is painted.
        view->list()->doItemsLayout();
        return view;
    }

    static QModelIndex rowOf(HistoryView *view, const QUuid &id) { return view->model()->indexOf(id); }

    static void click(HistoryView *view, const QUuid &id)
    {
        const QRect rect = view->list()->visualRect(rowOf(view, id));
        QVERIFY(rect.isValid());
        // Clicks the centre of the row's rectangle in viewport coordinates, where the list takes
        // mouse input.
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Triggers the context menu's item with that text; false when the menu has none.
    static bool chooseFromMenu(HistoryView *view, const QUuid &id, const QString &text)
    {
        QMenu *menu = view->contextMenu(rowOf(view, id));
        bool found = false;
        for (QAction *action : menu->actions()) {
            // Every action with matching text is triggered, not only the first.
            if (action->text() == text) {
                action->trigger();
                found = true;
            }
        }
        // The helper deletes the menu it was given once the actions have run.
        delete menu;
        return found;
    }

    static QStringList headers(HistoryView *view)
    {
        QStringList texts;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            if (index.data(HistoryListModel::IsHeaderRole).toBool()) {
                texts.append(index.data().toString());
            }
        }
        return texts;
    }

    static QString emptyTitle(HistoryView *view)
    {
        auto *title = view->findChild<QLabel *>(QStringLiteral("historyEmptyTitle"));
        // A hidden title reads as an empty string, so an empty result means no empty state is on
        // screen.
        return title->isVisible() ? title->text() : QString();
    }

    std::unique_ptr<FakePreferenceStore> m_store;
    std::unique_ptr<KavelSettings> m_settings;
    std::unique_ptr<FakeScheduler> m_clock;
    std::unique_ptr<NotificationCenter> m_notifications;
    std::unique_ptr<KavelTranslationHistory> m_history;
    std::unique_ptr<FakeAppShell> m_appShell;
    std::unique_ptr<HistoryWindow> m_window;
};

QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
