/*
 * Turns a misspelt word into a correction with a new random id, its first suggestion and its
 * position, and writes a default question as the explanation when none is given.
 */
#include "core/spell/SpellingError.h"

namespace kavel {

SpellingCorrection SpellingError::toCorrection(const std::optional<QString> &explanation, ErrorCategory category) const
{
    const QString suggested = suggestions.isEmpty() ? wrongWord : suggestions.first();
    return SpellingCorrection {
        QUuid::createUuid(),
        wrongWord,
        suggested,
        explanation.value_or(u'\'' + wrongWord + QStringLiteral("' may be misspelled. Did you mean '") + suggested
                             + QStringLiteral("'?")),
        position,
        category,
    };
}

} // namespace kavel
