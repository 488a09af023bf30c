// Opens the history window over 500 records and types into its search field; prints how long
// the window takes to appear painted and a keystroke takes to re-filter the list.

#include "core/app/NotificationCenter.h"
#include "core/app/QtScheduler.h"
#include "core/history/KavelTranslationHistory.h"
#include "core/ports/AppShell.h"
#include "core/settings/KavelSettings.h"
#include "core/settings/QSettingsPreferenceStore.h"
#include "ui/IconCatalog.h"
#include "ui/history/HistoryView.h"
#include "ui/history/HistoryWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace kavel;

namespace {

// Every call is a no-op and the policy is fixed at accessory, so the window cannot change the
// process's activation or end it.
class QuietAppShell : public AppShell
{
public:
    void setActivationPolicy(ActivationPolicy) override { }
    ActivationPolicy activationPolicy() const override { return ActivationPolicy::accessory; }
    void activateIgnoringOtherApps() override { }
    void terminate(int) override { }
};

const char *const kWords[]
    = { "meeting", "tomorrow", "report",   "kindly",   "schedule", "colleague", "invoice",  "deadline",
        "weekend", "holiday",  "proposal", "question", "answer",   "travel",    "language", "practice" };

struct Figures
{
    double median;
    double p90;
    double worst;
};

// Takes a copy and sorts it. The median is at size/2, p90 at size*9/10, and the worst value is
// last. For the 64 keystroke samples that is index 32, index 57 and the last element.
Figures summarise(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return { samples[samples.size() / 2], samples[samples.size() * 9 / 10], samples.last() };
}

// Counts the list's paints, so a figure never stands for a window that was not drawn.
class PaintCounter : public QObject
{
public:
    using QObject::QObject;
    int paints = 0;

protected:
    // Paint events are counted and then handed on, so the list still draws normally.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

double millisecondsSince(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // The variable must be set before QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    QSettingsPreferenceStore store(folder.filePath(QStringLiteral("kavel.conf")));
    KavelSettings settings(store, [] { return Language(Language::english); });
    QtScheduler scheduler;
    NotificationCenter notifications;
    KavelTranslationHistory history(store, settings, scheduler, notifications);

    // 500 records over the last 60 days, of every shape, a fifth of them verifications.
    const QDateTime now = scheduler.now();
    constexpr int count = 500;
    // i runs from 499 down to 0, so the oldest record goes in first. i = 499 lies 4,990,000 s
    // (about 58 days) back, and i = 0 lies at now.
    for (int i = count - 1; i >= 0; --i) {
        QStringList words;
        // Each record has 1 + i % 9 words, from one to nine. Word w is kWords[(i*7 + w*3) % 16].
        for (int w = 0; w <= i % 9; ++w) {
            words.append(QString::fromLatin1(kWords[(i * 7 + w * 3) % std::size(kWords)]));
        }
        // Appending i keeps every original text distinct; the translation is the original in upper
        // case.
        const QString original = words.join(u' ') + QStringLiteral(" %1").arg(i);
        history.addTranslation(
            Translation { QUuid::createUuid(), original, original.toUpper(), Language::english, Language::swedish,
                          std::nullopt, Translation::referenceSeconds(now.addSecs(-i * 10000LL)), std::nullopt,
                          i % 5 == 0 ? TranslationCategory::verification : TranslationCategory::translation });
    }

    QuietAppShell appShell;
    HistoryWindow window(history, notifications, scheduler, appShell);

    // The offscreen platform cannot raise windows and says so every time.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    // The first window of a process loads fonts, style and icon theme; that is start-up, not the history.
    QElapsedTimer warmUp;
    warmUp.start();
    {
        // As in the application, where the tray icon is drawn at start.
        QWidget first;
        first.setWindowIcon(IconCatalog::applicationIcon());
        first.show();
        QApplication::processEvents();
    }
    const double firstWidget = millisecondsSince(warmUp);

    QList<double> opens;
    int unpainted = 0;
    for (int run = 0; run < 16; ++run) {
        if (window.window()) {
            // Closing the previous window and delivering deferred deletions makes sure objects it
            // scheduled for deletion are gone before the next open is timed.
            window.window()->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QElapsedTimer timer;
        timer.start();
        window.show();
        PaintCounter counter;
        // The counter is installed after show() but before events are processed, so the paint
        // caused by the expose event is counted.
        window.window()->findChild<HistoryView *>()->list()->viewport()->installEventFilter(&counter);
        // The expose event paints the window.
        QApplication::processEvents();
        opens.append(millisecondsSince(timer));
        // An open whose list viewport received no paint is counted as unpainted instead of being
        // dropped.
        unpainted += counter.paints == 0 ? 1 : 0;
    }
    // 16 opens are made; the first is reported apart, and the remaining 15 form the open figures.
    const double firstOpen = opens.takeFirst();

    // The search field and list are taken from the window left open by the last run.
    auto *view = window.window()->findChild<HistoryView *>();
    auto *search = window.window()->findChild<QLineEdit *>(QStringLiteral("historySearchField"));
    PaintCounter keystrokePaints;
    view->list()->viewport()->installEventFilter(&keystrokePaints);
    QList<double> filters;
    QList<double> filtersPainted;
    const QString typed = QStringLiteral("meeting tomorrow");
    for (int run = 0; run < 4; ++run) {
        search->clear();
        // Clearing the field fires its own filtering; delivering posted events lets that settle
        // before the next word is timed.
        QApplication::sendPostedEvents();
        for (const QChar character : typed) {
            QElapsedTimer timer;
            timer.start();
            // One character at a time, as typed: 16 characters times 4 runs gives 64 filter
            // samples.
            search->insert(QString(character));
            // Forcing the layout now puts filtering and layout inside the filter figure instead of
            // leaving them for a later event.
            view->list()->doItemsLayout();
            filters.append(millisecondsSince(timer));
            // repaint() draws synchronously. The painted figure reads the same timer, so it
            // includes the filter time.
            view->list()->viewport()->repaint();
            filtersPainted.append(millisecondsSince(timer));
        }
    }

    const Figures open = summarise(opens);
    const Figures filter = summarise(filters);
    const Figures painted = summarise(filtersPainted);
    QTextStream out(stdout);
    out << "history window, " << count << " records (offscreen)\n";
    out << QStringLiteral("  first widget of the process: %1 ms\n").arg(firstWidget, 0, 'f', 2);
    out << QStringLiteral("  first open of the window:   %1 ms\n").arg(firstOpen, 0, 'f', 2);
    out << QStringLiteral("  open, painted:             median %1 ms, worst %2 ms over %3 (target <= 100 ms)\n")
               .arg(open.median, 0, 'f', 2)
               .arg(open.worst, 0, 'f', 2)
               .arg(opens.size());
    out << QStringLiteral(
               "  search keystroke, filter:  median %1 ms, 90th percentile %2 ms, worst %3 ms (target <= 5 ms)\n")
               .arg(filter.median, 0, 'f', 3)
               .arg(filter.p90, 0, 'f', 3)
               .arg(filter.worst, 0, 'f', 3);
    out << QStringLiteral("  search keystroke, painted: median %1 ms, worst %2 ms\n")
               .arg(painted.median, 0, 'f', 3)
               .arg(painted.worst, 0, 'f', 3);
    out << QStringLiteral("  opens without a paint: %1; list paints while typing: %2 for %3 keystrokes\n")
               .arg(unpainted)
               .arg(keystrokePaints.paints)
               .arg(filters.size())
        << Qt::endl;
    // Writes out the history before exit.
    history.flush();
    return 0;
}
