#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace kavel {

// Finds the word or sentence that ends at the end of a text, and the text before a word.
// Lengths count user-perceived characters; every function walks back from the end only as far
// as it needs to.
class DocumentContextManager
{
public:
    struct CurrentWord
    {
        QString word;
        qsizetype length = 0;
        friend bool operator==(const CurrentWord &, const CurrentWord &) = default;
    };

    DocumentContextManager() = delete;

    // The run of characters at the very end up to the nearest whitespace, line break or punctuation.
    static CurrentWord extractCurrentWord(QStringView text);
    // The text after the last ".", "!" or "?", trimmed of whitespace and line breaks.
    static QString extractCurrentSentence(QStringView text);
    // Up to maxLength characters before the last wordLength characters, trimmed of spaces and tabs;
    // absent when nothing precedes the word, or when a short preceding text trims to nothing.
    static std::optional<QString> extractTranslationContext(QStringView text, qsizetype wordLength,
                                                            qsizetype maxLength);
};

} // namespace kavel
