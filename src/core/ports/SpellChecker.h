#pragma once

#include <QString>
#include <QStringList>

namespace kavel {

// A range of UTF-16 code units; location -1 when nothing was found.
struct SpellRange
{
    qint64 location = -1;
    qint64 length = 0;
    friend bool operator==(const SpellRange &, const SpellRange &) = default;
};

// The system's spell checker. Safe to call from one worker thread at a time.
class SpellChecker
{
public:
    virtual ~SpellChecker() = default;

    // A fresh tag that groups checks of one document.
    virtual qint64 uniqueDocumentTag() = 0;
    // The first misspelt range at or after start; location -1 when none.
    virtual SpellRange checkSpelling(const QString &text, qint64 start, const QString &language, bool wrap,
                                     qint64 documentTag) = 0;
    // Suggested replacements for the range, best first.
    virtual QStringList guesses(const SpellRange &range, const QString &text, const QString &language,
                                qint64 documentTag) = 0;
    // Releases what the document tag holds.
    virtual void closeDocument(qint64 documentTag) = 0;
};

} // namespace kavel
