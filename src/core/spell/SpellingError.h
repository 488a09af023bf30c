#pragma once

#include "core/backend/SpellingCorrection.h"

#include <QStringList>

#include <optional>

namespace kavel {

// One misspelt word; position and length in UTF-16 code units.
struct SpellingError
{
    QString wrongWord;
    qint64 position = 0;
    qint64 length = 0;
    QStringList suggestions;

    // A fresh correction proposing the first suggestion (the word itself when there is none).
    SpellingCorrection toCorrection(const std::optional<QString> &explanation, ErrorCategory category) const;

    friend bool operator==(const SpellingError &, const SpellingError &) = default;
};

} // namespace kavel
