#include "core/panel/SmartCapture.h"

#include "core/capture/InputValidator.h"
#include "core/capture/ReverseGraphemeCursor.h"
#include "core/panel/TranslationPanelViewModel.h"

#include <QTextBoundaryFinder>

namespace kavel {

namespace {

const QString kPasswordField = QStringLiteral("Cannot capture from password fields.");
const QString kNoText = QStringLiteral("No text found. Select text in any app and try again.");

// The selection's place in the sanitised text: where the capture says it starts, or, when that
// does not hold the selection, its first occurrence.
std::optional<qsizetype> selectionStart(const QString &fullText, const QString &clean,
                                        const std::optional<qint64> &rawStart, const QString &selection)
{
    if (rawStart) {
        const qsizetype start = InputValidator::sanitizedOffset(fullText, *rawStart);
        if (QStringView(clean).sliced(start).startsWith(selection)) {
            return start;
        }
    }
    const qsizetype found = clean.indexOf(selection);
    return found < 0 ? std::nullopt : std::optional<qsizetype>(found);
}

} // namespace

QString SmartCapture::textAroundSelection(QStringView text, qsizetype start, qsizetype end, qsizetype maxCharacters)
{
    start = std::clamp<qsizetype>(start, 0, text.size());
    end = std::clamp<qsizetype>(end, start, text.size());

    ReverseGraphemeCursor back(text, start);
    for (qsizetype i = 0; i < maxCharacters && back.toPrevious(); ++i) { }

    // Forward, only over the stretch that can matter: no cluster in real text is longer than
    // this many units, and a finder over the whole text would cost its whole length.
    constexpr qsizetype longestCluster = 64;
    const QStringView ahead = text.sliced(end, std::min(text.size() - end, (maxCharacters + 1) * longestCluster));
    QTextBoundaryFinder forward(QTextBoundaryFinder::Grapheme, ahead.data(), ahead.size());
    qsizetype after = 0;
    for (qsizetype i = 0; i < maxCharacters; ++i) {
        const qsizetype next = forward.toNextBoundary();
        if (next < 0) {
            break;
        }
        after = next;
    }
    return text.sliced(back.position(), end + after - back.position()).toString();
}

void SmartCapture::apply(TranslationPanelViewModel &viewModel, const PanelTextSource::Capture &capture)
{
    if (capture.isPasswordField) {
        viewModel.setInputText({});
        viewModel.setContextText(std::nullopt);
        viewModel.setErrorMessage(kPasswordField);
        return;
    }

    const std::optional<QString> &fullText = capture.text.captured.fullText;
    const std::optional<QString> &selectedText = capture.text.captured.selectedText;
    const bool hasFullText = fullText && !fullText->isEmpty();

    if (selectedText && !selectedText->isEmpty()) {
        const QString selection = InputValidator::sanitizeForDisplay(*selectedText);
        viewModel.setInputText(selection);
        if (hasFullText) {
            // Only the neighbourhood of the selection leaves the machine, never the whole document.
            const QString clean = InputValidator::sanitizeForDisplay(*fullText);
            const auto start = selectionStart(*fullText, clean, capture.text.cursorPosition, selection);
            viewModel.setContextText(start ? std::optional<QString>(textAroundSelection(
                                         clean, *start, *start + selection.size(), selectionContextCharacters))
                                           : std::nullopt);
        }
        return;
    }

    if (!hasFullText) {
        viewModel.setInputText({});
        viewModel.setContextText(std::nullopt);
        viewModel.setErrorMessage(kNoText);
        return;
    }

    const QString clean = InputValidator::sanitizeForDisplay(*fullText);
    std::optional<qint64> cursor = capture.text.cursorPosition;
    if (cursor) {
        cursor = InputValidator::sanitizedOffset(*fullText, *cursor);
    }
    if (viewModel.mode() == PanelMode::verify) {
        viewModel.setContextText(clean);
        viewModel.setInputText(TextCaptureService::extractCurrentSentence(clean, cursor).value_or(clean));
        return;
    }
    // A word with nothing before it still goes out with its neighbourhood only.
    const qsizetype caret = cursor.value_or(clean.size());
    viewModel.setContextText(textAroundSelection(clean, caret, caret, selectionContextCharacters));
    if (const auto word = TextCaptureService::extractLastWord(clean, cursor)) {
        viewModel.setInputText(word->word);
        if (!word->context.isEmpty()) {
            viewModel.setContextText(word->context);
        }
    }
}

} // namespace kavel
