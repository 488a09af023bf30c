#pragma once

#include <QString>

namespace kavel {

// Cleans text read from another application before it is shown or sent.
class InputValidator
{
public:
    InputValidator() = delete;

    // Drops control and format characters (categories Cc and Cf) except tab, line feed and
    // carriage return; a lone surrogate becomes U+FFFD, so the length in UTF-16 units is kept
    // for everything else. Nothing is trimmed or collapsed.
    static QString sanitizeForDisplay(const QString &text);
    // Where a UTF-16 offset into text lands in sanitizeForDisplay(text): moved back by the units
    // removed before it; an offset inside a removed character goes to where that character was.
    static qsizetype sanitizedOffset(const QString &text, qsizetype offset);
};

} // namespace kavel
