#pragma once

#include "core/backend/SpellingCorrection.h"

#include <QFrame>

namespace kavel {

// One local spelling correction: its category, the word struck through, the suggestion, why.
class CorrectionRow : public QFrame
{
    Q_OBJECT

public:
    explicit CorrectionRow(const SpellingCorrection &correction, QWidget *parent = nullptr);

    static QColor color(ErrorCategory category);
};

} // namespace kavel
