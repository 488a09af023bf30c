/*
 * Builds a verification result as a column with no margins and 10 px spacing, holding up to four
 * blocks: an all-good note, a translation section, a correction count followed by one card per
 * correction, and a natural-version section. Each block is added only when its own condition in
 * the constructor holds, so a result with nothing to show leaves the column empty. The section and
 * correction cards come from the PanelStyle card and label helpers, and each section starts with a
 * grey title label.
 */
#include "ui/panel/OpenAIVerificationResultView.h"

#include "ui/panel/PanelStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kavel {

using namespace PanelStyle;

namespace {

// The card is tinted at 5% fill and 15% outline, with radius 8 and padding 12. The title goes in
// first, so widgets added later stack beneath it in the card's vertical layout.
QFrame *sectionCard(const QString &title, const QColor &tint)
{
    QFrame *frame = card(tint, 0.05, 0.15, 8, 12);
    frame->layout()->setSpacing(6);
    frame->layout()->addWidget(label(title, 12, QFont::Medium, secondary()));
    return frame;
}

// The original is struck through in orange, followed by an arrow and the corrected text in the
// card's own text colour, with the explanation on the line below.
QFrame *correctionCard(const CorrectionItem &item)
{
    QFrame *frame = card(orange, 0.05, 0.15, 8, 10);
    frame->layout()->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    QLabel *original = label(item.original, 14, QFont::Medium, orange);
    QFont struck = original->font();
    struck.setStrikeOut(true);
    original->setFont(struck);
    row->addWidget(original);
    row->addWidget(icon(QStringLiteral("arrow.right"), 10));
    row->addWidget(label(item.corrected, 14, QFont::Medium, frame->palette().color(QPalette::WindowText)));
    row->addStretch();
    // card() gives the frame a QVBoxLayout, so this cast succeeds and gives access to addLayout,
    // which the base QLayout does not have.
    qobject_cast<QVBoxLayout *>(frame->layout())->addLayout(row);
    frame->layout()->addWidget(label(item.explanation, 12, QFont::Normal, secondary()));
    return frame;
}

} // namespace

// From English the translation goes into the target; from any other source it goes into English.
// For example, source German with target French is labelled German -> English.
Language OpenAIVerificationResultView::translationLanguage(Language sourceLanguage, Language targetLanguage)
{
    return sourceLanguage == Language::english ? targetLanguage : Language(Language::english);
}

// Both sides are trimmed first, so " Hi " against "Hi" is not an alternative, and an empty or
// all-blank natural version never counts.
bool OpenAIVerificationResultView::hasNaturalAlternative(const VerificationResult &result, const QString &originalText)
{
    const QString natural = result.naturalVersion.trimmed();
    return !natural.isEmpty() && natural != originalText.trimmed();
}

OpenAIVerificationResultView::OpenAIVerificationResultView(const VerificationResult &result, Language sourceLanguage,
                                                           Language targetLanguage, const QString &originalText,
                                                           QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // The note needs both a correct verdict and an empty correction list; a result marked correct
    // that still lists corrections skips it.
    if (result.isCorrect && result.corrections.isEmpty()) {
        QFrame *note = card(green, 0.06, 0.15, 8, 12);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(icon(QStringLiteral("checkmark.circle.fill"), 16));
        row->addWidget(
            label(QStringLiteral("All good. This sentence reads naturally."), 14, QFont::Normal, secondary()), 1);
        qobject_cast<QVBoxLayout *>(note->layout())->addLayout(row);
        column->addWidget(note);
    }

    if (!result.translation.isEmpty()) {
        const Language into = translationLanguage(sourceLanguage, targetLanguage);
        QFrame *section = sectionCard(QStringLiteral("Translation"), accent());
        section->layout()->addWidget(label(sourceLanguage.flag() + u' ' + sourceLanguage.code() + QStringLiteral(" -> ")
                                               + into.flag() + u' ' + into.code(),
                                           11, QFont::Normal, secondary()));
        section->layout()->addWidget(
            label(result.translation, 15, QFont::Normal, palette().color(QPalette::WindowText), true));
        column->addWidget(section);
    }

    if (!result.corrections.isEmpty()) {
        const qsizetype count = result.corrections.size();
        // The count is pluralised: 1 gives "1 correction", 3 gives "3 corrections".
        column->addWidget(label(QString::number(count) + QStringLiteral(" correction")
                                    + (count == 1 ? QString() : QStringLiteral("s")),
                                12, QFont::Medium, secondary()));
        for (const CorrectionItem &item : result.corrections) {
            column->addWidget(correctionCard(item));
        }
    }

    if (hasNaturalAlternative(result, originalText)) {
        QFrame *section = sectionCard(QStringLiteral("Natural Version"), blue);
        section->layout()->addWidget(
            label(result.naturalVersion, 14, QFont::Normal, palette().color(QPalette::WindowText), true));
        column->addWidget(section);
    }
}

} // namespace kavel
