/*
 * Draws one spelling correction as a tinted card. The category's colour, taken from PanelStyle
 * through color, tints the card background and border, the badge and the struck-through wrong
 * word. The suggestion uses the normal text colour and the explanation the secondary one.
 */
#include "ui/panel/CorrectionRow.h"

#include "ui/panel/PanelStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kavel {

using namespace PanelStyle;

QColor CorrectionRow::color(ErrorCategory category)
{
    switch (category.color()) {
    case ErrorCategory::Color::red:
        return red;
    case ErrorCategory::Color::orange:
        return orange;
    case ErrorCategory::Color::blue:
        return blue;
    }
    // Reached only for a Color value outside the three cases, which then falls back to red.
    return red;
}

CorrectionRow::CorrectionRow(const SpellingCorrection &correction, QWidget *parent)
    : QFrame(parent)
{
    const QColor c = color(correction.category);
    setObjectName(QStringLiteral("correctionRow"));
    // The #correctionRow selector limits the rule to this frame; QLabel is itself a QFrame, so a
    // plain QFrame selector would also give every label inside a border.
    setStyleSheet(QStringLiteral("QFrame#correctionRow { background: rgba(%1, %2, %3, 0.04); border: 1px solid "
                                 "rgba(%1, %2, %3, 0.15); border-radius: 8px; }")
                      .arg(c.red())
                      .arg(c.green())
                      .arg(c.blue()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);

    auto *badge = new QHBoxLayout;
    badge->setSpacing(4);
    badge->addWidget(icon(correction.category.iconName(), 11));
    badge->addWidget(label(correction.category.displayName(), 11, QFont::Medium, c));
    badge->addStretch();
    column->addLayout(badge);

    auto *words = new QHBoxLayout;
    words->setSpacing(6);
    QLabel *wrong = label(correction.wrongWord, 14, QFont::Medium, c);
    QFont struck = wrong->font();
    struck.setStrikeOut(true);
    wrong->setFont(struck);
    // Neither word wraps, so the wrong word, the arrow and the suggestion stay on one line.
    wrong->setWordWrap(false);
    words->addWidget(wrong);
    words->addWidget(icon(QStringLiteral("arrow.right"), 10));
    QLabel *suggested = label(correction.suggestedWord, 14, QFont::Medium, palette().color(QPalette::WindowText));
    suggested->setWordWrap(false);
    words->addWidget(suggested);
    words->addStretch();
    column->addLayout(words);

    column->addWidget(label(correction.explanation, 12, QFont::Normal, secondary()));
}

} // namespace kavel
