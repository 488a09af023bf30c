/*
 * Holds the panel's state and runs its two actions, translate and verify, as coroutine tasks that
 * translate() and verify() start without keeping. Each public action trims the input and stops
 * when it is empty or a quota block still holds. Otherwise it clears old results, sets loading,
 * and hands off to a run task, which awaits the backend or, for a signed-out verify, the local
 * spell checker on a one-thread pool. After each await the run tasks check a QPointer, so a view
 * model destroyed meanwhile is never written. Failures go through applyFailure, which lets the
 * auth coordinator recover, records a quota block and shows an error line. Successes clear the
 * block, stop loading and add a history entry.
 */
#include "core/panel/TranslationPanelViewModel.h"

#include "core/account/MacAuthSessionCoordinating.h"
#include "core/app/PlatformWording.h"
#include "core/backend/BackendWordTranslationClientProtocol.h"
#include "core/backend/OpenAIVerificationParser.h"
#include "core/history/KavelTranslationHistory.h"
#include "core/history/Translation.h"
#include "core/history/TranslationResult.h"
#include "core/ports/Scheduler.h"
#include "core/settings/KavelSettings.h"
#include "core/spell/MacSpellCheckService.h"
#include "core/usage/MacAccountCopy.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace kavel {

namespace {

QString trimmed(const QString &text)
{
    return text.trimmed();
}

// Splits on plain spaces only, so tab- or newline-joined text still counts as one word. Two or
// more space-separated parts select sentence translation; an empty text gives zero parts and
// counts as single.
bool isSingleWord(const QString &text)
{
    return text.split(u' ', Qt::SkipEmptyParts).size() < 2;
}

} // namespace

// A missing or expired session maps to a sign-in line, and a quota block to the shared detail
// built from the error's usage. Every other kind uses the error's own message.
QString translationErrorMessage(const AccountUsageServiceError &error)
{
    switch (error.kind()) {
    case AccountUsageServiceError::Kind::notAuthenticated:
    case AccountUsageServiceError::Kind::unauthorized:
        return QStringLiteral("Your Tornic session expired. Sign in again to continue.");
    case AccountUsageServiceError::Kind::quotaExceeded:
        return MacAccountCopy::sharedQuotaBlockedDetail(error.usage());
    default:
        return error.message();
    }
}

// A backend result, when present, wins and the fallback list is ignored. Its corrections become
// "original -> corrected" pairs joined by "; ". With no corrections it gives "No issues found"
// when marked correct, else the natural version, or the translation when that is empty. Example:
// teh->the and adn->and give "teh -> the; adn -> and".
QString verificationHistorySummary(const std::optional<VerificationResult> &openAIResult,
                                   const QList<SpellingCorrection> &fallbackCorrections)
{
    QStringList pairs;
    if (openAIResult) {
        for (const CorrectionItem &item : openAIResult->corrections) {
            pairs.append(item.original + QStringLiteral(" -> ") + item.corrected);
        }
        if (!pairs.isEmpty()) {
            return pairs.join(QStringLiteral("; "));
        }
        if (openAIResult->isCorrect) {
            return QStringLiteral("No issues found");
        }
        return openAIResult->naturalVersion.isEmpty() ? openAIResult->translation : openAIResult->naturalVersion;
    }
    for (const SpellingCorrection &correction : fallbackCorrections) {
        pairs.append(correction.wrongWord + QStringLiteral(" -> ") + correction.suggestedWord);
    }
    return pairs.isEmpty() ? QStringLiteral("No issues found") : pairs.join(QStringLiteral("; "));
}

// Both languages are read from the settings once, here; after that only the setters and
// swapLanguages change them.
TranslationPanelViewModel::TranslationPanelViewModel(TranslationPanelViewModelDependencies dependencies,
                                                     QObject *parent)
    : QObject(parent)
    , m_deps(dependencies)
    , m_sourceLanguage(dependencies.settings.nativeLanguage())
    , m_targetLanguage(dependencies.settings.targetLanguage())
{
    m_spellCheckWorker.setMaxThreadCount(1);
}

TranslationPanelViewModel::~TranslationPanelViewModel()
{
    // Blocks until a spell check still on the pool ends, before any member is destroyed.
    m_spellCheckWorker.waitForDone();
}

// Any non-empty text sets isFromSelection, whatever its source, including a sentence or word taken
// before the caret. Each signal fires only when its value actually changes.
void TranslationPanelViewModel::setInputText(const QString &text)
{
    if (m_inputText != text) {
        m_inputText = text;
        Q_EMIT inputTextChanged();
    }
    const bool fromSelection = !text.isEmpty();
    if (m_isFromSelection != fromSelection) {
        m_isFromSelection = fromSelection;
        Q_EMIT isFromSelectionChanged();
    }
}

// This and the setters below emit only on a real change, so writing the same value again notifies
// no binding.
void TranslationPanelViewModel::setSourceLanguage(Language language)
{
    if (m_sourceLanguage != language) {
        m_sourceLanguage = language;
        Q_EMIT sourceLanguageChanged();
    }
}

void TranslationPanelViewModel::setTargetLanguage(Language language)
{
    if (m_targetLanguage != language) {
        m_targetLanguage = language;
        Q_EMIT targetLanguageChanged();
    }
}

void TranslationPanelViewModel::setErrorMessage(const std::optional<QString> &message)
{
    if (m_errorMessage != message) {
        m_errorMessage = message;
        Q_EMIT errorMessageChanged();
    }
}

void TranslationPanelViewModel::setMode(PanelMode mode)
{
    if (m_mode != mode) {
        m_mode = mode;
        Q_EMIT modeChanged();
    }
}

void TranslationPanelViewModel::setTranslatedText(const QString &text)
{
    if (m_translatedText != text) {
        m_translatedText = text;
        Q_EMIT translatedTextChanged();
    }
}

void TranslationPanelViewModel::setLoading(bool loading)
{
    if (m_isLoading != loading) {
        m_isLoading = loading;
        Q_EMIT isLoadingChanged();
    }
}

void TranslationPanelViewModel::setBlockedUsageSummary(const std::optional<AccountUsageSummary> &summary)
{
    if (m_blockedUsageSummary != summary) {
        m_blockedUsageSummary = summary;
        Q_EMIT blockedUsageSummaryChanged();
    }
}

void TranslationPanelViewModel::setVerificationResults(const QList<SpellingCorrection> &results)
{
    // Corrections compare by word and place only; a fresh list is always a change.
    m_verificationResults = results;
    Q_EMIT verificationResultsChanged();
}

void TranslationPanelViewModel::setVerificationResult(const std::optional<VerificationResult> &result)
{
    if (m_verificationResult != result) {
        m_verificationResult = result;
        Q_EMIT verificationResultChanged();
    }
}

void TranslationPanelViewModel::setHasVerified(bool verified)
{
    if (m_hasVerified != verified) {
        m_hasVerified = verified;
        Q_EMIT hasVerifiedChanged();
    }
}

// Verify mode counts a finished verification even with no findings; translate mode needs a
// non-empty translation.
bool TranslationPanelViewModel::hasResults() const
{
    return m_mode == PanelMode::verify ? m_hasVerified : !m_translatedText.isEmpty();
}

bool TranslationPanelViewModel::autoTranslateOnCapture() const
{
    return m_deps.settings.autoTranslateOnCapture();
}

// Uses the same trim as translate and verify, so whitespace-only input disables the button.
bool TranslationPanelViewModel::canPerformAction() const
{
    return !trimmed(m_inputText).isEmpty() && !m_isLoading;
}

void TranslationPanelViewModel::performAction()
{
    if (m_mode == PanelMode::verify) {
        verify();
    } else {
        translate();
    }
}

// Goes through both setters so each language signal fires; swapping two equal languages emits
// nothing.
void TranslationPanelViewModel::swapLanguages()
{
    const Language source = m_sourceLanguage;
    setSourceLanguage(m_targetLanguage);
    setTargetLanguage(source);
}

void TranslationPanelViewModel::recapture()
{
    Q_EMIT recaptureRequested();
}

// Applies only to a signed-in user with a recorded block. A block whose nextAvailableAt has passed
// is cleared and lets the action run. A block with no such time, or a future one, shows the quota
// line and returns true so the caller stops. Example: a block until 10:00 checked at exactly 10:00
// is cleared.
bool TranslationPanelViewModel::presentBlockedQuotaStateIfNeeded()
{
    if (!m_deps.authSessionCoordinator.isAuthenticated() || !m_blockedUsageSummary) {
        return false;
    }
    const std::optional<QDateTime> &until = m_blockedUsageSummary->nextAvailableAt;
    if (until && m_deps.scheduler.now() >= *until) {
        setBlockedUsageSummary(std::nullopt);
        return false;
    }
    setErrorMessage(MacAccountCopy::sharedQuotaBlockedDetail(*m_blockedUsageSummary));
    return true;
}

// Clearing the old translation first makes hasResults false while loading. runTranslate's task is
// neither awaited nor kept here.
void TranslationPanelViewModel::translate()
{
    const QString text = trimmed(m_inputText);
    if (text.isEmpty() || presentBlockedQuotaStateIfNeeded()) {
        return;
    }
    setLoading(true);
    setErrorMessage(std::nullopt);
    setTranslatedText({});
    runTranslate(text);
}

// Clears both kinds of result and hasVerified, so neither a backend result nor fallback
// corrections of an earlier run stay visible.
void TranslationPanelViewModel::verify()
{
    const QString text = trimmed(m_inputText);
    if (text.isEmpty() || presentBlockedQuotaStateIfNeeded()) {
        return;
    }
    setLoading(true);
    setErrorMessage(std::nullopt);
    setVerificationResults({});
    setVerificationResult(std::nullopt);
    setHasVerified(false);
    runVerify(text);
}

QCoro::Task<> TranslationPanelViewModel::runTranslate(QString text)
{
    // Signed out, translation has no local fallback: it requests the sign-in window and ends with
    // an error line.
    if (!m_deps.authSessionCoordinator.isAuthenticated()) {
        m_deps.authSessionCoordinator.showAuthenticationWindowIfNeeded();
        setErrorMessage(
            PlatformWording::forLinux(QStringLiteral("Sign in with your Tornic account to translate on this Mac.")));
        setLoading(false);
        co_return;
    }

    // The languages are copied before the await, so the request uses the pair shown when it
    // started.
    QPointer<TranslationPanelViewModel> self(this);
    const Language source = m_sourceLanguage;
    const Language target = m_targetLanguage;
    // Each await stands in its own statement: GCC 12 corrupts the frame when a conditional
    // expression holds two.
    std::optional<BackendResult<BackendWordTranslationResponse>> answer;
    // Single words go out with the capture's context; multi-word text goes out alone as a
    // sentence.
    if (isSingleWord(text)) {
        answer = co_await m_deps.backendTranslationClient.translateWord(text, m_contextText, source, target);
    } else {
        answer = co_await m_deps.backendTranslationClient.translateSentence(text, source, target);
    }
    // Both branches assign answer, so dereferencing it is defined.
    const BackendResult<BackendWordTranslationResponse> &response = *answer;
    // The view model may have been destroyed during the request; self is null then and nothing of
    // this object is touched.
    if (!self) {
        co_return;
    }
    if (!response) {
        co_await applyFailure(response.error());
        co_return;
    }

    const TranslationResult result {
        .originalText = text,
        .translatedText = response->translation.text,
        .detectedLanguage = Language::fromDetected(response->translation.detectedSourceLanguage),
        .sourceLanguage = m_sourceLanguage,
        .targetLanguage = m_targetLanguage,
        .fromCache = false,
        .timestamp = Translation::referenceSeconds(m_deps.scheduler.now()),
    };
    setTranslatedText(response->translation.text);
    // A success clears any quota block, so a stale block cannot stop the next action.
    setBlockedUsageSummary(std::nullopt);
    setLoading(false);
    // Only successful translations reach the history; every failure path returns before this.
    m_deps.history.addTranslation(result, std::nullopt);
}

// Signed in, verification uses the backend only, and a backend failure ends in an error line.
// Signed out, it uses the local spell checker, whose path here has no failure branch.
QCoro::Task<> TranslationPanelViewModel::runVerify(QString text)
{
    QPointer<TranslationPanelViewModel> self(this);
    if (m_deps.authSessionCoordinator.isAuthenticated()) {
        BackendResult<VerificationResult> result = co_await verifyWithBackend(text);
        if (!self) {
            co_return;
        }
        if (!result) {
            co_await applyFailure(result.error());
            co_return;
        }
        // Only the backend result is set; verificationResults stays as verify() cleared it.
        setVerificationResult(*result);
        setHasVerified(true);
        setBlockedUsageSummary(std::nullopt);
        setLoading(false);
        saveVerificationHistory(text, *result, {});
        co_return;
    }

    QList<SpellingCorrection> corrections = co_await verifyWithFallback(text);
    if (!self) {
        co_return;
    }
    // The stable sort lists corrections in text order and keeps the checker's order among those at
    // the same position.
    std::ranges::stable_sort(corrections, {}, &SpellingCorrection::position);
    setVerificationResults(corrections);
    setHasVerified(true);
    setBlockedUsageSummary(std::nullopt);
    setLoading(false);
    saveVerificationHistory(text, std::nullopt, corrections);
}

// Asks the backend to translate into the target language when the source is English, else into
// English. Example: German to French sends "English"; English to French sends French's display
// name.
QCoro::Task<BackendResult<VerificationResult>> TranslationPanelViewModel::verifyWithBackend(QString text)
{
    const QString translationLanguage
        = m_sourceLanguage == Language::english ? m_targetLanguage.displayName() : QStringLiteral("English");
    BackendResult<BackendVerificationResponse> response
        = co_await m_deps.backendTranslationClient.verifyText(text, m_sourceLanguage, translationLanguage);
    if (!response) {
        co_return std::unexpected(response.error());
    }
    const QString &content = response->result.content;
    // A reply the parser cannot read still yields a result built from the raw content, so only a
    // transport or account error fails this task.
    co_return OpenAIVerificationParser::parse(content).value_or(VerificationResult::fallback(content));
}

// The check runs on the one-thread pool; the lambda copies text and language and refers to the
// service, which the destructor's wait keeps in use no longer than the view model.
QCoro::Task<QList<SpellingCorrection>> TranslationPanelViewModel::verifyWithFallback(QString text)
{
    MacSpellCheckService &service = m_deps.spellCheckService;
    const QString language = m_sourceLanguage.localeIdentifier();
    QFuture<QList<SpellingError>> errors = QtConcurrent::run(
        &m_spellCheckWorker, [&service, text, language] { return service.checkSpelling(text, language); });
    const QList<SpellingError> found = co_await errors;
    QList<SpellingCorrection> corrections;
    corrections.reserve(found.size());
    for (const SpellingError &error : found) {
        // Every local finding becomes a correction in the spelling category.
        corrections.append(error.toCorrection(std::nullopt, ErrorCategory::spelling));
    }
    co_return corrections;
}

// A cancellation only stops loading, with no error line, no quota change and no sign-in step. Any
// other failure first lets the auth coordinator try to recover, and a reported sign-out requests
// the sign-in window.
QCoro::Task<> TranslationPanelViewModel::applyFailure(BackendFailure failure)
{
    QPointer<TranslationPanelViewModel> self(this);
    if (failure.isCancelled()) {
        setLoading(false);
        co_return;
    }
    const AccountUsageServiceError error = failure.error();
    const bool signedOut = co_await m_deps.authSessionCoordinator.recoverFromAuthenticationFailure(
        AuthenticationFailure::fromError(QStringLiteral("AccountUsageServiceError"), error.caseName()));
    if (!self) {
        co_return;
    }
    if (signedOut) {
        m_deps.authSessionCoordinator.showAuthenticationWindowIfNeeded();
    }
    // Only a quota failure records a block; any other failure keeps an earlier one as it was.
    if (error.kind() == AccountUsageServiceError::Kind::quotaExceeded) {
        setBlockedUsageSummary(error.usage());
    }
    setErrorMessage(translationErrorMessage(error));
    setLoading(false);
}

// Stores the languages as they are when the run finishes, not when it started.
void TranslationPanelViewModel::saveVerificationHistory(const QString &text,
                                                        const std::optional<VerificationResult> &openAIResult,
                                                        const QList<SpellingCorrection> &fallbackCorrections)
{
    m_deps.history.addVerification(text, verificationHistorySummary(openAIResult, fallbackCorrections),
                                   m_sourceLanguage, m_targetLanguage);
}

} // namespace kavel
