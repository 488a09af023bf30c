#pragma once

#include "core/spell/SpellingError.h"

#include <QList>

namespace kavel {

class SpellChecker;

// Finds misspelt words with the system's spell checker; every document tag it takes is closed again.
class MacSpellCheckService
{
public:
    explicit MacSpellCheckService(SpellChecker &spellChecker);

    static MacSpellCheckService &shared();

    // Every misspelt word of text in order; language is a locale identifier ("en_US").
    QList<SpellingError> checkSpelling(const QString &text, const QString &language);
    // The checker's guesses for the word on its own.
    QStringList getSuggestions(const QString &word, const QString &language);

private:
    SpellChecker &m_spellChecker;
};

} // namespace kavel
