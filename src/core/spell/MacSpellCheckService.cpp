/*
 * Wraps a SpellChecker port to list every misspelt word of a text with suggestions. checkSpelling
 * walks the text from left to right under one document tag, calling getSuggestions for each hit,
 * and getSuggestions uses its own tag. The shared instance is built on first use from the platform
 * services' checker.
 */
#include "core/spell/MacSpellCheckService.h"

#include "core/app/PlatformServices.h"
#include "core/ports/SpellChecker.h"

namespace kavel {

MacSpellCheckService::MacSpellCheckService(SpellChecker &spellChecker)
    : m_spellChecker(spellChecker)
{ }

MacSpellCheckService &MacSpellCheckService::shared()
{
    static MacSpellCheckService instance(*platformServices().spellChecker);
    return instance;
}

QList<SpellingError> MacSpellCheckService::checkSpelling(const QString &text, const QString &language)
{
    QList<SpellingError> errors;
    // Empty text returns before any document tag is taken.
    if (text.isEmpty()) {
        return errors;
    }
    // One tag spans the whole walk, and it is closed after the loop whether the walk ends normally
    // or by the guard below.
    const qint64 tag = m_spellChecker.uniqueDocumentTag();
    qint64 offset = 0;
    while (offset < text.size()) {
        const SpellRange range = m_spellChecker.checkSpelling(text, offset, language, false, tag);
        // A range reaching back or past the end would loop or read outside the text.
        if (range.location < offset || range.length <= 0 || range.location + range.length > text.size()) {
            break;
        }
        const QString word = text.mid(range.location, range.length);
        errors.append(SpellingError { word, range.location, range.length, getSuggestions(word, language) });
        // The next search starts just after the word. For example, "teh cat" with a hit at 0 of
        // length 3 resumes at offset 3.
        offset = range.location + range.length;
    }
    m_spellChecker.closeDocument(tag);
    return errors;
}

QStringList MacSpellCheckService::getSuggestions(const QString &word, const QString &language)
{
    if (word.isEmpty()) {
        return {};
    }
    const qint64 tag = m_spellChecker.uniqueDocumentTag();
    // The range covers the whole word, for example 0 to 5 for "recieve", and a fresh tag is closed
    // right after the guesses are taken.
    const QStringList guesses = m_spellChecker.guesses(SpellRange { 0, word.size() }, word, language, tag);
    m_spellChecker.closeDocument(tag);
    return guesses;
}

} // namespace kavel
