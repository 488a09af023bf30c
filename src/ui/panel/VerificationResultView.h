#pragma once

#include "core/backend/SpellingCorrection.h"

#include <QList>
#include <QWidget>

namespace kavel {

// The local spell check's corrections, or the note that there are none.
class VerificationResultView : public QWidget
{
    Q_OBJECT

public:
    explicit VerificationResultView(const QList<SpellingCorrection> &corrections, QWidget *parent = nullptr);
};

} // namespace kavel
