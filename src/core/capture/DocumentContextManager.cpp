/*
 * Walks back from the end of a text by grapheme clusters to find the trailing word, the trailing
 * sentence and the text before a word. Each function stops at the first separator or terminator it
 * meets.
 */
#include "core/capture/DocumentContextManager.h"

#include "core/capture/ReverseGraphemeCursor.h"

namespace kavel {

namespace {

// The cluster must not be empty. Only its first code point is decoded, so "e" followed by a
// combining accent reads as "e".
char32_t firstCodePoint(QStringView cluster)
{
    if (cluster.size() >= 2 && cluster[0].isHighSurrogate() && cluster[1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(cluster[0], cluster[1]);
    }
    return cluster[0].unicode();
}

// Whitespace and line breaks (the Unicode White_Space set), or punctuation (Pc Pd Ps Pe Pi Pf Po).
bool isWordSeparator(char32_t codePoint)
{
    return QChar::isSpace(codePoint) || QChar::isPunct(codePoint);
}

bool isSentenceTerminator(QStringView cluster)
{
    // The whole cluster is compared, so a full stop carrying a combining mark does not end a
    // sentence, and neither does "…".
    return cluster == u"." || cluster == u"!" || cluster == u"?";
}

// Spaces (category Zs) and tabs; line breaks stay.
bool isBlank(QChar unit)
{
    // Category Zs includes no-break space.
    return unit == u'\t' || unit.category() == QChar::Separator_Space;
}

QString trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    return text.sliced(begin, end - begin).toString();
}

} // namespace

DocumentContextManager::CurrentWord DocumentContextManager::extractCurrentWord(QStringView text)
{
    ReverseGraphemeCursor cursor(text, text.size());
    qsizetype length = 0;
    for (qsizetype end = cursor.position(); cursor.toPrevious(); end = cursor.position()) {
        // Working back over "hi wor", the clusters r, o and w are counted, then the space stops
        // the walk and gives ("wor", 3).
        if (isWordSeparator(firstCodePoint(text.sliced(cursor.position(), end - cursor.position())))) {
            return { text.sliced(end).toString(), length };
        }
        ++length;
    }
    // Without a separator the whole text is the word, so "abc" gives ("abc", 3) and an empty text
    // gives ("", 0).
    return { text.toString(), length };
}

QString DocumentContextManager::extractCurrentSentence(QStringView text)
{
    ReverseGraphemeCursor cursor(text, text.size());
    for (qsizetype end = cursor.position(); cursor.toPrevious(); end = cursor.position()) {
        // For "Hi. How are", the "." is met first and "How are" is returned.
        if (isSentenceTerminator(text.sliced(cursor.position(), end - cursor.position()))) {
            return text.sliced(end).trimmed().toString();
        }
    }
    return text.trimmed().toString();
}

std::optional<QString> DocumentContextManager::extractTranslationContext(QStringView text, qsizetype wordLength,
                                                                         qsizetype maxLength)
{
    ReverseGraphemeCursor cursor(text, text.size());
    for (qsizetype i = 0; i < wordLength; ++i) {
        // Fewer clusters than wordLength means the word is not really there.
        if (!cursor.toPrevious()) {
            return std::nullopt;
        }
    }
    const qsizetype wordStart = cursor.position();
    // The word starts the text, so nothing precedes it.
    if (wordStart == 0) {
        return std::nullopt;
    }
    qsizetype taken = 0;
    // Takes at most maxLength clusters.
    while (taken < maxLength && cursor.toPrevious()) {
        ++taken;
    }
    const QString context = trimBlanks(text.sliced(cursor.position(), wordStart - cursor.position()));
    if (cursor.position() > 0) {
        // The preceding text is longer than maxLength: its tail, even when that trims to nothing.
        return context;
    }
    // The whole preceding text was taken; if it trims to nothing, there is no context.
    return context.isEmpty() ? std::nullopt : std::optional<QString>(context);
}

} // namespace kavel
