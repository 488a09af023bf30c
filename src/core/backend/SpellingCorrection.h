#pragma once

#include "core/backend/ErrorCategory.h"

#include <QString>
#include <QUuid>

namespace kavel {

// One correction of the local spell check.
struct SpellingCorrection
{
    QUuid id;
    QString wrongWord;
    QString suggestedWord;
    QString explanation;
    // Offset in the examined text, in UTF-16 code units.
    qint64 position = 0;
    ErrorCategory category = ErrorCategory::spelling;

    // The same word, suggestion and place; identity, explanation and category do not count.
    friend bool operator==(const SpellingCorrection &a, const SpellingCorrection &b)
    {
        return a.wrongWord == b.wrongWord && a.suggestedWord == b.suggestedWord && a.position == b.position;
    }
};

} // namespace kavel
