/*
 * Tests the translation panel view over a view model built by PanelTestRig, driving it through the
 * view model or by clicks and reading back the visible label texts. init() builds a fresh rig,
 * view model and view for each test, and cleanup() lets pending requests end before tearing them
 * down in reverse. Backend answers are scripted on the fake client as delay and reply pairs, and
 * runDue() on the fake clock delivers those that are due. answer() builds verification reply JSON
 * and exhausted() an over-quota usage summary.
 */
#include "core/usage/MacAccountCopy.h"
#include "ui/panel/TranslationPanelView.h"

#include "PanelTestRig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace kavel;
using namespace kavel::testing;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The texts a user sees in the view, in layout order.
QStringList shownTexts(const QWidget &root)
{
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        // Counts a label if it would show whenever the root shows, and skips empty ones; the same
        // text can appear twice, which count() checks rely on.
        if (label->isVisibleTo(&root) && !label->text().isEmpty()) {
            texts.append(label->text());
        }
    }
    return texts;
}

QString answer(int corrections, const QString &natural)
{
    QStringList items;
    for (int i = 0; i < corrections; ++i) {
        items.append(uR"({"original":"w%1","corrected":"r%1","explanation":"e%1"})"_s.arg(i));
    }
    return uR"({"translation":"Übersetzung","corrections":[%1],"natural":"%2","isCorrect":%3})"_s.arg(
        items.join(u','), natural, corrections == 0 ? u"true"_s : u"false"_s);
}

// 6,000,000 micros used against a 5,000,000 allowance, 120 percent, hard-blocked with no next
// time; used both to build the error and to compute the expected summary text.
AccountUsageSummary exhausted()
{
    return { .windowDays = 30,
             .monthlyAllowanceUsdMicros = 5'000'000,
             .usedUsdMicros = 6'000'000,
             .remainingUsdMicros = 0,
             .percentConsumed = 120,
             .isHardBlocked = true,
             .nextAvailableAt = std::nullopt };
}

} // namespace

class TranslationPanelViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void emptyInputShowsThePlaceholderAndDisablesTheAction();
    void verifyModeHasNoTargetMenu();
    void backendVerificationCards_data();
    void backendVerificationCards();
    void spellingListCountsItsIssues_data();
    void spellingListCountsItsIssues();
    void exhaustedQuotaShowsTheCardInsteadOfTheErrorLine();
    void failureShowsOneErrorLine();
    void translationCardShowsTheResult();

private:
    QAbstractButton *button(const QString &name) const { return m_view->findChild<QAbstractButton *>(name); }

    // Declared in build order; cleanup() resets them from the view back to the rig.
    std::unique_ptr<PanelTestRig> m_rig;
    std::unique_ptr<TranslationPanelViewModel> m_viewModel;
    std::unique_ptr<TranslationPanelView> m_view;
};

void TranslationPanelViewTest::init()
{
    // A new rig per test, so the fake client's recorded calls start empty.
    m_rig = std::make_unique<PanelTestRig>();
    m_viewModel = m_rig->makeViewModel();
    m_view = std::make_unique<TranslationPanelView>(*m_viewModel, m_rig->settings);
    m_view->resize(560, 400);
    m_view->show();
}

void TranslationPanelViewTest::cleanup()
{
    // Requests a test left waiting finish first, so that none outlives the view model.
    m_rig->clock.runDue();
    // Waits until the view model reports it is no longer loading, in case a reply still finishes
    // through the event loop.
    QTRY_VERIFY(!m_viewModel->isLoading());
    // The view is built over the view model and the view model from the rig, so they are released
    // in that order.
    m_view.reset();
    m_viewModel.reset();
    m_rig.reset();
}

void TranslationPanelViewTest::emptyInputShowsThePlaceholderAndDisablesTheAction()
{
    const QStringList texts = shownTexts(*m_view);
    QVERIFY(texts.contains(u"Press your hotkey to capture text from any app"_s));
    QVERIFY(texts.contains(u"Ctrl + D verify  •  Ctrl + Alt + D translate"_s));
    QVERIFY(texts.contains(u"Ctrl + D verify  •  Ctrl + Alt + D translate  •  Ctrl + R recapture  •  Ctrl + Shift + S "
                           "swap  •  Ctrl + 1/Ctrl + 2 mode  •  Esc close"_s));
    QVERIFY(!texts.contains(u"From selection"_s));
    auto *action = m_view->findChild<QPushButton *>(u"actionButton"_s);
    QVERIFY(!action->isEnabled());
    QVERIFY(texts.contains(u"Translate"_s));
    // With empty input, no visible button may read Recapture.
    const auto recapture = m_view->findChildren<QToolButton *>();
    QVERIFY(std::ranges::none_of(
        recapture, [this](QToolButton *b) { return b->text() == u"Recapture"_s && b->isVisibleTo(m_view.get()); }));

    // Ctrl+Return with blank input does nothing.
    m_viewModel->setInputText(u"  \n"_s);
    QTest::keyClick(m_view.get(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(m_rig->client.calls.isEmpty());

    // Non-blank input enables the action and swaps the placeholder for the "From selection" label.
    m_viewModel->setInputText(u"Hallo"_s);
    QVERIFY(action->isEnabled());
    QVERIFY(shownTexts(*m_view).contains(u"From selection"_s));
    QVERIFY(!shownTexts(*m_view).contains(u"Press your hotkey to capture text from any app"_s));
    // One request goes out and the button stays disabled while it waits; no reply is delivered
    // here, so cleanup() runs it.
    QTest::mouseClick(action, Qt::LeftButton);
    QCOMPARE(m_rig->client.calls.size(), 1);
    QVERIFY(!action->isEnabled());
}

void TranslationPanelViewTest::verifyModeHasNoTargetMenu()
{
    auto menuNamed = [this](const QString &name) {
        for (QToolButton *b : m_view->findChildren<QToolButton *>()) {
            if (b->accessibleName() == name) {
                return b;
            }
        }
        return static_cast<QToolButton *>(nullptr);
    };
    // The Target menu is visible in the panel's starting mode and is hidden once verify mode is
    // set.
    QVERIFY(menuNamed(u"Target"_s)->isVisibleTo(m_view.get()));
    QCOMPARE(menuNamed(u"Source"_s)->toolTip(), u"Source language"_s);
    m_viewModel->setMode(PanelMode::verify);
    QVERIFY(!menuNamed(u"Target"_s)->isVisibleTo(m_view.get()));
    QVERIFY(shownTexts(*m_view).contains(u"Verify"_s));
    // Choosing from the menu sets the language and nothing else.
    menuNamed(u"Source"_s)->menu()->actions().at(3)->trigger();
    // Item 3 is German; the view model's source changes while the stored native language stays
    // English.
    QCOMPARE(m_viewModel->sourceLanguage(), Language::german);
    QCOMPARE(m_rig->settings.nativeLanguage(), Language::english);
}

void TranslationPanelViewTest::backendVerificationCards_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");

    const QString input = u"I has a apple."_s;
    // The natural version differs from the input only by surrounding spaces, so it counts as equal
    // and no Natural Version card is shown.
    QTest::newRow("all good, natural version equals the input")
        << answer(0, u"  I has a apple. "_s)
        << QStringList { u"All good. This sentence reads naturally."_s, u"Translation"_s }
        << QStringList { u"Natural Version"_s };
    QTest::newRow("one correction") << answer(
        1, u"I have an apple."_s) << QStringList { u"1 correction"_s, u"w0"_s, u"r0"_s, u"e0"_s, u"Natural Version"_s }
                                    << QStringList { u"All good. This sentence reads naturally."_s };
    // An empty natural version also hides the card.
    QTest::newRow("three corrections") << answer(3, u""_s) << QStringList { u"3 corrections"_s, u"e2"_s }
                                       << QStringList { u"Natural Version"_s };
    // A reply that is not JSON is shown as it stands under the Translation heading.
    QTest::newRow("unparseable answer") << u"Just some words"_s
                                        << QStringList { u"Translation"_s, u"Just some words"_s }
                                        << QStringList { u"All good. This sentence reads naturally."_s };
}

void TranslationPanelViewTest::backendVerificationCards()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);

    // Delivered after 0 ms, so the runDue() below hands it over.
    m_rig->client.replies = { { 0ms, reply } };
    m_viewModel->setMode(PanelMode::verify);
    m_viewModel->setInputText(u"I has a apple."_s);
    m_viewModel->performAction();
    m_rig->clock.runDue();
    const QStringList texts = shownTexts(*m_view);
    for (const QString &text : shown) {
        QVERIFY2(texts.contains(text), qPrintable(text));
    }
    for (const QString &text : hidden) {
        QVERIFY2(!texts.contains(text), qPrintable(text));
    }
    // From English, the translation is into the target language.
    if (texts.contains(u"Translation"_s)) {
        const Language english = Language::english;
        const Language swedish = Language::swedish;
        // The verification card writes the language pair with an ASCII arrow "->".
        QVERIFY(texts.contains(english.flag() + u" EN -> "_s + swedish.flag() + u" SV"_s));
    }
}

void TranslationPanelViewTest::spellingListCountsItsIssues_data()
{
    QTest::addColumn<QStringList>("misspelt");
    QTest::addColumn<QString>("header");

    QTest::newRow("none") << QStringList() << u"No issues found. Your text looks good!"_s;
    QTest::newRow("one") << QStringList { u"teh"_s } << u"1 issue found"_s;
    QTest::newRow("two") << QStringList { u"teh"_s, u"wrold"_s } << u"2 issues found"_s;
}

void TranslationPanelViewTest::spellingListCountsItsIssues()
{
    QFETCH(QStringList, misspelt);
    QFETCH(QString, header);

    // Signed out, the check goes to the fake spell checker and ends asynchronously, hence the
    // polling; each misspelt word adds one "Spelling" label.
    m_rig->coordinator.authenticated = false;
    m_rig->spellChecker.misspelt = QSet<QString>(misspelt.cbegin(), misspelt.cend());
    m_viewModel->setMode(PanelMode::verify);
    m_viewModel->setInputText(u"teh wrold"_s);
    m_viewModel->performAction();
    QTRY_VERIFY(m_viewModel->hasVerified());
    const QStringList texts = shownTexts(*m_view);
    QVERIFY2(texts.contains(header), qPrintable(texts.join(u" | ")));
    if (!misspelt.isEmpty()) {
        QCOMPARE(texts.count(u"Spelling"_s), misspelt.size());
    }
}

void TranslationPanelViewTest::exhaustedQuotaShowsTheCardInsteadOfTheErrorLine()
{
    // A quota failure still sets the error message, but the view shows the quota card and a full
    // progress bar instead of that message.
    m_rig->client.replies
        = { { 0ms, FakeTranslationClient::failure(AccountUsageServiceError::quotaExceeded(exhausted())) } };
    m_viewModel->setInputText(u"Hallo"_s);
    m_viewModel->performAction();
    m_rig->clock.runDue();
    QVERIFY(m_viewModel->errorMessage().has_value());
    const QStringList texts = shownTexts(*m_view);
    QVERIFY(texts.contains(u"Shared quota reached"_s));
    QVERIFY(texts.contains(MacAccountCopy::sharedQuotaWindowSummary(exhausted())));
    QVERIFY(texts.contains(u"Translations will resume once older usage leaves the rolling window."_s));
    QVERIFY(!texts.contains(*m_viewModel->errorMessage()));
    auto *bar = m_view->findChild<QProgressBar *>();
    QCOMPARE(bar->value(), bar->maximum());
}

void TranslationPanelViewTest::failureShowsOneErrorLine()
{
    // A timeout's message must appear exactly once, with no quota card.
    m_rig->client.replies = { { 0ms, FakeTranslationClient::failure(AccountUsageServiceError::timeout()) } };
    m_viewModel->setInputText(u"Hallo"_s);
    m_viewModel->performAction();
    m_rig->clock.runDue();
    const QStringList texts = shownTexts(*m_view);
    QCOMPARE(texts.count(AccountUsageServiceError::timeout().message()), 1);
    QVERIFY(!texts.contains(u"Shared quota reached"_s));
}

void TranslationPanelViewTest::translationCardShowsTheResult()
{
    // A plain-text reply is used as the translation itself.
    m_rig->client.replies = { { 0ms, u"Hej"_s } };
    m_viewModel->setInputText(u"Hello"_s);
    m_viewModel->performAction();
    m_rig->clock.runDue();
    const QStringList texts = shownTexts(*m_view);
    QVERIFY(texts.contains(u"Hej"_s));
    const Language english = Language::english;
    const Language swedish = Language::swedish;
    // The translation card uses the "→" arrow between the flags.
    QVERIFY(texts.contains(english.flag() + u" EN → "_s + swedish.flag() + u" SV"_s));
    QVERIFY(texts.contains(u"Type the translation yourself to learn"_s));
    const auto *translated = m_view->findChild<QLabel *>(u"translatedText"_s);
    // The translated text must be selectable with the mouse.
    QVERIFY(translated->textInteractionFlags() & Qt::TextSelectableByMouse);
}

QTEST_MAIN(TranslationPanelViewTest)
#include "tst_TranslationPanelView.moc"
