/*
 * Builds a zero-margin column from a list of spelling corrections. An empty list gives one card
 * with a check icon and a no-issues message. Otherwise it shows a count heading followed by one
 * CorrectionRow per correction, in list order.
 */
#include "ui/panel/VerificationResultView.h"

#include "ui/panel/CorrectionRow.h"
#include "ui/panel/PanelStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kavel {

using namespace PanelStyle;

VerificationResultView::VerificationResultView(const QList<SpellingCorrection> &corrections, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (corrections.isEmpty()) {
        QFrame *note = card(green, 0.06, 0.15, 8, 12);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(icon(QStringLiteral("checkmark.circle.fill"), 16));
        row->addWidget(label(QStringLiteral("No issues found. Your text looks good!"), 14, QFont::Normal, secondary()),
                       1);
        // Relies on card() giving the frame a QVBoxLayout; the icon-and-text row is nested inside
        // that layout.
        qobject_cast<QVBoxLayout *>(note->layout())->addLayout(row);
        column->addWidget(note);
        return;
    }
    const qsizetype count = corrections.size();
    // Pluralises by count: 1 gives "1 issue found" and 3 gives "3 issues found".
    column->addWidget(label(QString::number(count) + QStringLiteral(" issue")
                                + (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" found"),
                            12, QFont::Medium, secondary()));
    for (const SpellingCorrection &correction : corrections) {
        column->addWidget(new CorrectionRow(correction));
    }
}

} // namespace kavel
