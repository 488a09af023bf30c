/*
 * Declares the panel view model, the struct of six injected services it needs, and two free
 * helpers the implementation defines. The services arrive by reference in one struct that the view
 * model copies, so each must outlive it. Every property is published through Qt's property system
 * with its own change signal. Only the languages, error message and mode can be written from
 * outside. Results, loading, the quota block and isFromSelection change only through private
 * setters and setInputText, which the action tasks and the capture step drive.
 */
#pragma once

#include "core/backend/AccountUsageSummary.h"
#include "core/backend/BackendFailure.h"
#include "core/backend/SpellingCorrection.h"
#include "core/backend/VerificationResult.h"
#include "core/panel/PanelMode.h"
#include "core/settings/Language.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
#include <QThreadPool>

#include <optional>

namespace kavel {

class BackendWordTranslationClientProtocol;
class KavelSettings;
class KavelTranslationHistory;
class MacAuthSessionCoordinating;
class MacSpellCheckService;
class Scheduler;

// References only: the view model never owns or deletes these services.
struct TranslationPanelViewModelDependencies
{
    MacAuthSessionCoordinating &authSessionCoordinator;
    BackendWordTranslationClientProtocol &backendTranslationClient;
    MacSpellCheckService &spellCheckService;
    KavelTranslationHistory &history;
    KavelSettings &settings;
    Scheduler &scheduler;
};

// The state behind the floating panel and its two actions. Every property is written on the
// main thread; a new action may start while one runs, and the later finisher's result stays.
class TranslationPanelViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString inputText READ inputText NOTIFY inputTextChanged)
    Q_PROPERTY(QString translatedText READ translatedText NOTIFY translatedTextChanged)
    Q_PROPERTY(kavel::Language sourceLanguage READ sourceLanguage WRITE setSourceLanguage NOTIFY sourceLanguageChanged)
    Q_PROPERTY(kavel::Language targetLanguage READ targetLanguage WRITE setTargetLanguage NOTIFY targetLanguageChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(std::optional<kavel::AccountUsageSummary> blockedUsageSummary READ blockedUsageSummary NOTIFY
                   blockedUsageSummaryChanged)
    Q_PROPERTY(bool isFromSelection READ isFromSelection NOTIFY isFromSelectionChanged)
    Q_PROPERTY(kavel::PanelMode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(
        QList<kavel::SpellingCorrection> verificationResults READ verificationResults NOTIFY verificationResultsChanged)
    Q_PROPERTY(std::optional<kavel::VerificationResult> verificationResult READ verificationResult NOTIFY
                   verificationResultChanged)
    Q_PROPERTY(bool hasVerified READ hasVerified NOTIFY hasVerifiedChanged)

public:
    // Takes the initial source and target languages from the settings.
    explicit TranslationPanelViewModel(TranslationPanelViewModelDependencies dependencies, QObject *parent = nullptr);
    ~TranslationPanelViewModel() override;

    QString inputText() const { return m_inputText; }
    QString translatedText() const { return m_translatedText; }
    Language sourceLanguage() const { return m_sourceLanguage; }
    void setSourceLanguage(Language language);
    Language targetLanguage() const { return m_targetLanguage; }
    void setTargetLanguage(Language language);
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // A null message means no error line; the capture step also writes its own messages through
    // this.
    void setErrorMessage(const std::optional<QString> &message);
    std::optional<AccountUsageSummary> blockedUsageSummary() const { return m_blockedUsageSummary; }
    bool isFromSelection() const { return m_isFromSelection; }
    PanelMode mode() const { return m_mode; }
    void setMode(PanelMode mode);
    QList<SpellingCorrection> verificationResults() const { return m_verificationResults; }
    std::optional<VerificationResult> verificationResult() const { return m_verificationResult; }
    bool hasVerified() const { return m_hasVerified; }

    // The surrounding text of the capture, sent with single-word translations.
    std::optional<QString> contextText() const { return m_contextText; }
    // Emits no signal; runTranslate reads the value when a single-word translation starts.
    void setContextText(const std::optional<QString> &context) { m_contextText = context; }

    bool hasResults() const;
    QString actionButtonLabel() const { return rawValue(m_mode); }
    // Reads the settings on every call rather than caching the value.
    bool autoTranslateOnCapture() const;
    // The action button is enabled.
    bool canPerformAction() const;

    // Sets the text; isFromSelection follows whether it is empty.
    void setInputText(const QString &text);
    // Runs verify or translate according to the current mode.
    void performAction();
    // Both return at once; the work goes on as a task.
    void translate();
    void verify();
    void swapLanguages();
    // Asks the panel manager to capture again; never starts an action.
    void recapture();

Q_SIGNALS:
    void inputTextChanged();
    void translatedTextChanged();
    void sourceLanguageChanged();
    void targetLanguageChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void blockedUsageSummaryChanged();
    void isFromSelectionChanged();
    void modeChanged();
    void verificationResultsChanged();
    void verificationResultChanged();
    void hasVerifiedChanged();
    void recaptureRequested();

private:
    // runTranslate, runVerify and applyFailure check after each await that the object still exists
    // before writing state; the two verify helpers only return values.
    QCoro::Task<> runTranslate(QString text);
    QCoro::Task<> runVerify(QString text);
    QCoro::Task<BackendResult<VerificationResult>> verifyWithBackend(QString text);
    QCoro::Task<QList<SpellingCorrection>> verifyWithFallback(QString text);
    QCoro::Task<> applyFailure(BackendFailure failure);
    void saveVerificationHistory(const QString &text, const std::optional<VerificationResult> &openAIResult,
                                 const QList<SpellingCorrection> &fallbackCorrections);
    // True when a quota block still holds and its line has been shown; the caller must not start
    // the action then.
    bool presentBlockedQuotaStateIfNeeded();

    void setTranslatedText(const QString &text);
    void setLoading(bool loading);
    void setBlockedUsageSummary(const std::optional<AccountUsageSummary> &summary);
    void setVerificationResults(const QList<SpellingCorrection> &results);
    void setVerificationResult(const std::optional<VerificationResult> &result);
    void setHasVerified(bool verified);

    // Copied at construction, so it holds only the references given.
    TranslationPanelViewModelDependencies m_deps;
    // One worker, so two overlapping verifications never use the spell checker at once.
    QThreadPool m_spellCheckWorker;

    QString m_inputText;
    QString m_translatedText;
    Language m_sourceLanguage;
    Language m_targetLanguage;
    // True from an action's start until its task succeeds, fails or is cancelled. With overlapping
    // actions, whichever finishes first clears it.
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    // Set only by a quota failure; cleared by any success or once its nextAvailableAt has passed.
    std::optional<AccountUsageSummary> m_blockedUsageSummary;
    // Mirrors whether inputText is non-empty.
    bool m_isFromSelection = false;
    // The panel starts in translate mode.
    PanelMode m_mode = PanelMode::translate;
    // Local spell-check corrections, filled only by a signed-out verification.
    QList<SpellingCorrection> m_verificationResults;
    // Backend verification result, filled only by a signed-in verification; after a run at most
    // one of these two holds anything.
    std::optional<VerificationResult> m_verificationResult;
    // True once a verification has finished, even with no findings; hasResults reads it in verify
    // mode.
    bool m_hasVerified = false;
    std::optional<QString> m_contextText;
};

// The error line for a failed action.
QString translationErrorMessage(const AccountUsageServiceError &error);
// The one-line record of a verification in the history.
QString verificationHistorySummary(const std::optional<VerificationResult> &openAIResult,
                                   const QList<SpellingCorrection> &fallbackCorrections);

} // namespace kavel
