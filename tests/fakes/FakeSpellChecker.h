/*
 * Simulates a spell checker. checkSpelling reports the first word from the start offset that
 * appears in misspelt, unless scriptedRange answers every check. guesses looks the flagged word up
 * in guessesByWord. Tags count up from 1 and stay in openTags until closed, so a test can check
 * that every tag was closed.
 */
#pragma once

#include "core/ports/SpellChecker.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>

namespace kavel::testing {

// Treats the listed words as misspelt and answers the listed guesses; records tags and checks.
class FakeSpellChecker : public SpellChecker
{
public:
    qint64 uniqueDocumentTag() override
    {
        openTags.insert(m_nextTag);
        return m_nextTag++;
    }

    SpellRange checkSpelling(const QString &text, qint64 start, const QString &language, bool wrap,
                             qint64 documentTag) override
    {
        // Recorded before scriptedRange is consulted, so scripted answers still appear in checks.
        checks.append({ start, language, wrap, documentTag });
        if (scriptedRange) {
            return *scriptedRange;
        }
        // Words are runs of Unicode word characters. wrap is recorded but never used, so the
        // search never restarts at the beginning of the text.
        static const QRegularExpression word(QStringLiteral("\\w+"), QRegularExpression::UseUnicodePropertiesOption);
        for (auto it = word.globalMatch(text, start); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (misspelt.contains(match.captured())) {
                // Example: with misspelt holding teh, checking "see teh cat" from 0 answers
                // location 4, length 3. Starting from 5 instead matches eh, which is not listed.
                return SpellRange { match.capturedStart(), match.capturedLength() };
            }
        }
        return SpellRange {};
    }

    QStringList guesses(const SpellRange &range, const QString &text, const QString &language,
                        qint64 documentTag) override
    {
        guessRequests.append({ text.mid(range.location, range.length), language, documentTag });
        // A word without an entry answers an empty list.
        return guessesByWord.value(text.mid(range.location, range.length));
    }

    void closeDocument(qint64 documentTag) override { openTags.remove(documentTag); }

    struct Check
    {
        qint64 start;
        QString language;
        bool wrap;
        qint64 tag;
    };
    struct GuessRequest
    {
        QString word;
        QString language;
        qint64 tag;
    };

    QSet<QString> misspelt;
    QHash<QString, QStringList> guessesByWord;
    // When set, every check answers this range.
    std::optional<SpellRange> scriptedRange;
    QSet<qint64> openTags;
    QList<Check> checks;
    QList<GuessRequest> guessRequests;

private:
    qint64 m_nextTag = 1;
};

} // namespace kavel::testing
