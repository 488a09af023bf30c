/*
 * Exercises TranslationPanelViewModel against the fake client, account coordinator, spell checker,
 * history and clock of PanelTestRig. It checks which endpoint and languages a request uses, and
 * what blank input, signing out, quota blocks and failures do to the error line and the loading
 * state. It also checks how verification answers are shown and summarised in the history, and how
 * overlapping requests and language swaps behave. Replies are queued with delays on the rig clock
 * and arrive only when a test runs or advances that clock. init builds a fresh rig and view model
 * per test, and cleanup destroys the view model before the rig.
 */
#include "core/app/PlatformWording.h"
#include "core/usage/MacAccountCopy.h"

#include "PanelTestRig.h"

#include <QtTest>

using namespace kavel;
using namespace kavel::testing;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Usage summary for a fully spent allowance: used equals the allowance, nothing remains, and it is
// hard blocked. nextAvailableAt is when the block ends, or nullopt when no date is known.
AccountUsageSummary exhausted(std::optional<QDateTime> nextAvailableAt)
{
    return { .windowDays = 30,
             .monthlyAllowanceUsdMicros = 5'000'000,
             .usedUsdMicros = 5'000'000,
             .remainingUsdMicros = 0,
             .percentConsumed = 100,
             .isHardBlocked = true,
             .nextAvailableAt = nextAvailableAt };
}

} // namespace

class TranslationPanelViewModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void translationGoesToTheWordOrSentenceEndpoint_data();
    void translationGoesToTheWordOrSentenceEndpoint();
    void blankInputChangesNothing();
    void signedOutTranslationAsksForAnAccount();
    void signedOutVerificationUsesTheSpellChecker();
    void verificationAsksForTheExplanationLanguage_data();
    void verificationAsksForTheExplanationLanguage();
    void exhaustedQuotaBlocksUntilItsDate();
    void failuresBecomeOneErrorLine_data();
    void failuresBecomeOneErrorLine();
    void verificationsAreSummarisedInTheHistory_data();
    void verificationsAreSummarisedInTheHistory();
    void theLaterFinisherOfTwoActionsWins();
    void swappingTwiceRestoresThePairAndLeavesTheSettings();

private:
    QList<Translation> historyNow() { return m_rig->history.getHistory(); }

    std::unique_ptr<PanelTestRig> m_rig;
    std::unique_ptr<TranslationPanelViewModel> m_viewModel;
};

void TranslationPanelViewModelTest::init()
{
    m_rig = std::make_unique<PanelTestRig>();
    // The fresh view model starts with English as the source and Swedish as the target, as the
    // request checks below expect.
    m_viewModel = m_rig->makeViewModel();
}

void TranslationPanelViewModelTest::cleanup()
{
    m_viewModel.reset();
    m_rig.reset();
}

void TranslationPanelViewModelTest::translationGoesToTheWordOrSentenceEndpoint_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("sentText");
    QTest::addColumn<bool>("contextSent");

    // After trimming, only a space between words makes a sentence; a tab or a line break still
    // counts as one word. Context goes only with the word endpoint.
    QTest::newRow("one word") << u"hello"_s << u"word"_s << u"hello"_s << true;
    QTest::newRow("word between blanks") << u" hello "_s << u"word"_s << u"hello"_s << true;
    QTest::newRow("two words") << u"hello world"_s << u"sentence"_s << u"hello world"_s << false;
    QTest::newRow("joined by a tab") << u"hello\tworld"_s << u"word"_s << u"hello\tworld"_s << true;
    QTest::newRow("joined by a line break") << u"hello\nworld"_s << u"word"_s << u"hello\nworld"_s << true;
}

void TranslationPanelViewModelTest::translationGoesToTheWordOrSentenceEndpoint()
{
    QFETCH(QString, input);
    QFETCH(QString, endpoint);
    QFETCH(QString, sentText);
    QFETCH(bool, contextSent);

    m_viewModel->setInputText(input);
    m_viewModel->setContextText(u"say hello to the world"_s);
    m_viewModel->translate();
    QVERIFY(m_viewModel->isLoading());
    QCOMPARE(m_rig->client.calls.size(), 1);
    const FakeTranslationClient::Call call = m_rig->client.calls.first();
    QCOMPARE(call.endpoint, endpoint);
    QCOMPARE(call.text, sentText);
    QCOMPARE(call.context, contextSent ? std::optional(u"say hello to the world"_s) : std::nullopt);
    QCOMPARE(call.sourceLanguage, Language::english);
    QCOMPARE(call.targetLanguage, Language::swedish);

    // The fake reply "translated" arrives once it is due. History records the sent text but no
    // context, even when context was sent.
    m_rig->clock.runDue();
    QCOMPARE(m_viewModel->translatedText(), u"translated"_s);
    QVERIFY(!m_viewModel->isLoading());
    QVERIFY(m_viewModel->hasResults());
    const QList<Translation> history = historyNow();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().originalText, sentText);
    QCOMPARE(history.first().translatedText, u"translated"_s);
    QCOMPARE(history.first().context, std::nullopt);
}

void TranslationPanelViewModelTest::blankInputChangesNothing()
{
    // Input that is only whitespace allows no action in any mode, and the earlier error stays.
    m_viewModel->setInputText(u" \n\t "_s);
    m_viewModel->setErrorMessage(u"earlier failure"_s);
    QVERIFY(!m_viewModel->canPerformAction());
    QSignalSpy loading(m_viewModel.get(), &TranslationPanelViewModel::isLoadingChanged);
    for (const PanelMode mode : allPanelModes) {
        m_viewModel->setMode(mode);
        m_viewModel->performAction();
    }
    QVERIFY(m_rig->client.calls.isEmpty());
    // No loading-change signal means performAction returned before starting anything.
    QCOMPARE(loading.size(), 0);
    QCOMPARE(m_viewModel->errorMessage(), u"earlier failure"_s);
    QVERIFY(!m_viewModel->hasVerified());
}

void TranslationPanelViewModelTest::signedOutTranslationAsksForAnAccount()
{
    // Signed out, a translation needs an account: no request is made and the coordinator is asked
    // once for its sign-in window.
    m_rig->coordinator.authenticated = false;
    m_viewModel->setInputText(u"hello"_s);
    m_viewModel->translate();
    QVERIFY(m_rig->client.calls.isEmpty());
    QCOMPARE(m_rig->coordinator.authenticationWindowRequests, 1);
    QCOMPARE(m_viewModel->errorMessage(), u"Sign in with your Tornic account to translate on this computer."_s);
    // The shown message uses platform wording, and PlatformWording::original maps it back to the
    // base sentence.
    QCOMPARE(PlatformWording::original(*m_viewModel->errorMessage()),
             u"Sign in with your Tornic account to translate on this Mac."_s);
    QVERIFY(!m_viewModel->isLoading());
    QVERIFY(m_viewModel->translatedText().isEmpty());
}

void TranslationPanelViewModelTest::signedOutVerificationUsesTheSpellChecker()
{
    m_rig->coordinator.authenticated = false;
    // Two misspelt words, and only the first has guesses.
    m_rig->spellChecker.misspelt = { u"teh"_s, u"wrold"_s };
    m_rig->spellChecker.guessesByWord = { { u"teh"_s, { u"the"_s, u"tea"_s } } };
    m_viewModel->setMode(PanelMode::verify);
    m_viewModel->setInputText(u"teh wrold is big"_s);
    m_viewModel->verify();
    QVERIFY(m_viewModel->isLoading());
    // The spell check finishes through the event loop, so the test waits for it.
    QTRY_VERIFY(m_viewModel->hasVerified());

    QVERIFY(m_rig->client.calls.isEmpty());
    QCOMPARE(m_rig->coordinator.authenticationWindowRequests, 0);
    const QList<SpellingCorrection> corrections = m_viewModel->verificationResults();
    QCOMPARE(corrections.size(), 2);
    QCOMPARE(corrections[0].wrongWord, u"teh"_s);
    QCOMPARE(corrections[0].suggestedWord, u"the"_s);
    // The first guess becomes the suggestion.
    QCOMPARE(corrections[0].explanation, u"'teh' may be misspelled. Did you mean 'the'?"_s);
    // No guess: the word itself is offered.
    QCOMPARE(corrections[1].suggestedWord, u"wrold"_s);
    QVERIFY(corrections[0].position < corrections[1].position);
    // The spell checker receives the short code of the source language.
    QCOMPARE(m_rig->spellChecker.checks.first().language, u"en"_s);
    // The summary joins "wrong -> suggested" pairs with "; ", the same form used for server
    // corrections.
    QCOMPARE(historyNow().first().translatedText, u"teh -> the; wrold -> wrold"_s);

    m_rig->spellChecker.misspelt.clear();
    // A clean re-check records "No issues found" as the newest history entry.
    m_viewModel->verify();
    QTRY_VERIFY(m_viewModel->hasVerified());
    QVERIFY(m_viewModel->verificationResults().isEmpty());
    QCOMPARE(historyNow().first().translatedText, u"No issues found"_s);
}

void TranslationPanelViewModelTest::verificationAsksForTheExplanationLanguage_data()
{
    QTest::addColumn<Language>("source");
    QTest::addColumn<Language>("target");
    QTest::addColumn<QString>("explanationLanguage");

    // As the rows show, the explanation language is the target's own name when the source is
    // English; otherwise it is English.
    QTest::newRow("from English") << Language(Language::english) << Language(Language::turkish) << u"Türkçe"_s;
    QTest::newRow("into English") << Language(Language::turkish) << Language(Language::english) << u"English"_s;
    QTest::newRow("neither English") << Language(Language::german) << Language(Language::french) << u"English"_s;
}

void TranslationPanelViewModelTest::verificationAsksForTheExplanationLanguage()
{
    QFETCH(Language, source);
    QFETCH(Language, target);
    QFETCH(QString, explanationLanguage);

    m_viewModel->setSourceLanguage(source);
    m_viewModel->setTargetLanguage(target);
    m_viewModel->setMode(PanelMode::verify);
    m_viewModel->setInputText(u"Text to check."_s);
    m_viewModel->performAction();
    QCOMPARE(m_rig->client.calls.size(), 1);
    QCOMPARE(m_rig->client.calls.first().endpoint, u"verify"_s);
    QCOMPARE(m_rig->client.calls.first().sourceLanguage, source);
    QCOMPARE(m_rig->client.calls.first().translationLanguage, explanationLanguage);
    // Lets the request finish, so that it does not outlive the view model.
    m_rig->clock.runDue();
    QTRY_VERIFY(!m_viewModel->isLoading());
}

void TranslationPanelViewModelTest::exhaustedQuotaBlocksUntilItsDate()
{
    // One hour after the rig clock's current time.
    const QDateTime until = m_rig->clock.now().addSecs(3600);
    m_rig->client.replies
        = { { 0ms, FakeTranslationClient::failure(AccountUsageServiceError::quotaExceeded(exhausted(until))) } };
    m_viewModel->setInputText(u"hello"_s);
    m_viewModel->translate();
    m_rig->clock.runDue();
    QCOMPARE(m_viewModel->blockedUsageSummary(), exhausted(until));
    const QString blocked = MacAccountCopy::sharedQuotaBlockedDetail(exhausted(until));
    QCOMPARE(m_viewModel->errorMessage(), blocked);

    // Still blocked: the sentence again, and no request.
    m_viewModel->setErrorMessage(std::nullopt);
    m_viewModel->translate();
    QCOMPARE(m_rig->client.calls.size(), 1);
    QCOMPARE(m_viewModel->errorMessage(), blocked);
    QVERIFY(!m_viewModel->isLoading());

    // A signed-out user is never shown the block.
    m_rig->coordinator.authenticated = false;
    m_viewModel->translate();
    QCOMPARE(m_viewModel->errorMessage(),
             PlatformWording::forLinux(u"Sign in with your Tornic account to translate on this Mac."_s));
    m_rig->coordinator.authenticated = true;

    // Once the block's time has passed, the next translate sends a request again and clears the
    // stored summary before the reply comes back.
    m_rig->clock.advance(3600s);
    m_viewModel->translate();
    QCOMPARE(m_rig->client.calls.size(), 2);
    QCOMPARE(m_viewModel->blockedUsageSummary(), std::nullopt);
    m_rig->clock.runDue();
    QCOMPARE(m_viewModel->translatedText(), u"translated"_s);
    QCOMPARE(m_viewModel->errorMessage(), std::nullopt);
}

void TranslationPanelViewModelTest::failuresBecomeOneErrorLine_data()
{
    QTest::addColumn<AccountUsageServiceError>("error");
    QTest::addColumn<bool>("recoverySignsOut");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("signInWindows");

    // recoverySignsOut tells the fake coordinator whether its recovery ends the session. In the
    // rows, only the unauthorized row, which signs out, opens a sign-in window. The
    // not-authenticated row shows the same message with none.
    const auto unauthorized = AccountUsageServiceError::unauthorized();
    QTest::newRow("unauthorized, signed out")
        << unauthorized << true << u"Your Tornic session expired. Sign in again to continue."_s << 1;
    QTest::newRow("not authenticated, session kept")
        << AccountUsageServiceError::notAuthenticated() << false
        << u"Your Tornic session expired. Sign in again to continue."_s << 0;
    QTest::newRow("timeout") << AccountUsageServiceError::timeout() << true
                             << AccountUsageServiceError::timeout().message() << 0;
    QTest::newRow("server error") << AccountUsageServiceError::serverError(502) << true
                                  << AccountUsageServiceError::serverError(502).message() << 0;
    QTest::newRow("quota without date") << AccountUsageServiceError::quotaExceeded(exhausted(std::nullopt)) << true
                                        << MacAccountCopy::sharedQuotaBlockedDetail(exhausted(std::nullopt)) << 0;
}

void TranslationPanelViewModelTest::failuresBecomeOneErrorLine()
{
    QFETCH(AccountUsageServiceError, error);
    QFETCH(bool, recoverySignsOut);
    QFETCH(QString, message);
    QFETCH(int, signInWindows);

    m_rig->coordinator.recoverySignsOut = recoverySignsOut;
    for (const PanelMode mode : allPanelModes) {
        // Counters and the reply are reset for each mode, so each mode's action is checked on its
        // own.
        m_rig->coordinator.authenticated = true;
        m_rig->coordinator.authenticationWindowRequests = 0;
        m_rig->client.replies = { { 0ms, FakeTranslationClient::failure(error) } };
        m_viewModel->setMode(mode);
        m_viewModel->setInputText(u"Some text"_s);
        m_viewModel->performAction();
        m_rig->clock.runDue();
        QCOMPARE(m_viewModel->errorMessage(), message);
        QVERIFY(!m_viewModel->isLoading());
        QVERIFY(!m_viewModel->hasResults());
        // Every failure goes to the coordinator for recovery, identified by its case name.
        QCOMPARE(m_rig->coordinator.recoveries.last().caseName, error.caseName());
        QCOMPARE(m_rig->coordinator.authenticationWindowRequests, signInWindows);
    }
    // Failed actions add nothing to the history.
    QVERIFY(historyNow().isEmpty());
}

void TranslationPanelViewModelTest::verificationsAreSummarisedInTheHistory_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<VerificationResult>("shown");

    const CorrectionItem goed { u"goed"_s, u"went"_s, u"Irregular verb."_s };
    const CorrectionItem a { u"a"_s, u"an"_s, u"Before a vowel."_s };
    // Summary rule across the rows: corrections give "original -> corrected" pairs. Without
    // corrections, a correct answer gives "No issues found", then the natural version is used,
    // then the translation.
    QTest::newRow("corrections")
        << uR"({"translation":"t","corrections":[{"original":"goed","corrected":"went","explanation":"Irregular verb."},{"original":"a","corrected":"an","explanation":"Before a vowel."}],"natural":"n","isCorrect":false})"_s
        << u"goed -> went; a -> an"_s << VerificationResult { u"t"_s, { goed, a }, u"n"_s, false };
    QTest::newRow("correct") << uR"({"translation":"t","corrections":[],"natural":"","isCorrect":true})"_s
                             << u"No issues found"_s << VerificationResult { u"t"_s, {}, {}, true };
    QTest::newRow("natural version") << uR"({"translation":"t","corrections":[],"natural":"n","isCorrect":false})"_s
                                     << u"n"_s << VerificationResult { u"t"_s, {}, u"n"_s, false };
    QTest::newRow("translation only") << uR"({"translation":"t","corrections":[],"natural":"","isCorrect":false})"_s
                                      << u"t"_s << VerificationResult { u"t"_s, {}, {}, false };
    // An answer that is not JSON becomes the trimmed translation, with no corrections.
    QTest::newRow("unparseable answer") << u"  Looks fine to me.\n"_s << u"Looks fine to me."_s
                                        << VerificationResult { u"Looks fine to me."_s, {}, {}, false };
}

void TranslationPanelViewModelTest::verificationsAreSummarisedInTheHistory()
{
    QFETCH(QString, answer);
    QFETCH(QString, summary);
    QFETCH(VerificationResult, shown);

    // A single reply with no delay, delivered on runDue.
    m_rig->client.replies = { { 0ms, answer } };
    m_viewModel->setMode(PanelMode::verify);
    m_viewModel->setInputText(u"I goed to a office."_s);
    m_viewModel->verify();
    m_rig->clock.runDue();
    QVERIFY(m_viewModel->hasVerified());
    QCOMPARE(m_viewModel->errorMessage(), std::nullopt);
    QCOMPARE(m_viewModel->verificationResult(), shown);
    const Translation record = historyNow().first();
    QCOMPARE(record.originalText, u"I goed to a office."_s);
    QCOMPARE(record.translatedText, summary);
    QCOMPARE(record.category, TranslationCategory::verification);
}

void TranslationPanelViewModelTest::theLaterFinisherOfTwoActionsWins()
{
    // Replies are handed out in call order: "first" gets the 300 ms reply and "second" the 100 ms
    // one.
    m_rig->client.replies = { { 300ms, u"slow"_s }, { 100ms, u"fast"_s } };
    m_viewModel->setInputText(u"first"_s);
    m_viewModel->translate();
    m_viewModel->setInputText(u"second"_s);
    m_viewModel->translate();
    QCOMPARE(m_rig->client.calls.size(), 2);

    m_rig->clock.advance(100ms);
    // At 100 ms only the second request has finished.
    QCOMPARE(m_viewModel->translatedText(), u"fast"_s);
    m_rig->clock.advance(200ms);
    // At 300 ms the first request finishes and overwrites it, so results follow completion order,
    // not start order. Both land in the history.
    QCOMPARE(m_viewModel->translatedText(), u"slow"_s);
    QVERIFY(!m_viewModel->isLoading());
    QCOMPARE(historyNow().size(), 2);
}

void TranslationPanelViewModelTest::swappingTwiceRestoresThePairAndLeavesTheSettings()
{
    // Swaps only the view model's pair; the settings keep English as native and Swedish as target.
    m_viewModel->swapLanguages();
    QCOMPARE(m_viewModel->sourceLanguage(), Language::swedish);
    QCOMPARE(m_viewModel->targetLanguage(), Language::english);
    m_viewModel->swapLanguages();
    QCOMPARE(m_viewModel->sourceLanguage(), Language::english);
    QCOMPARE(m_viewModel->targetLanguage(), Language::swedish);
    QCOMPARE(m_rig->settings.targetLanguage(), Language::swedish);
    QCOMPARE(m_rig->settings.nativeLanguage(), Language::english);
}

QTEST_GUILESS_MAIN(TranslationPanelViewModelTest)
#include "tst_TranslationPanelViewModel.moc"
