/*
 * Turns free text into candidate user names and slugs. It splits the text into runs of letters,
 * digits and combining marks, joins the runs, and cuts the result by user-perceived characters so
 * that an accented letter or emoji is never split.
 */
#include "core/account/ExternalAuthProfileNormalizer.h"

#include <QTextBoundaryFinder>

namespace kavel::ExternalAuthProfileNormalizer {

QStringList alphanumericPieces(const QString &text)
{
    QStringList pieces;
    QList<char32_t> current;
    const auto flush = [&] {
        if (!current.isEmpty()) {
            pieces.append(QString::fromUcs4(current.constData(), current.size()));
            current.clear();
        }
    };
    for (char32_t codePoint : text.toUcs4()) {
        // Marks stay in the run so a letter written with a combining accent keeps it; any other
        // character, such as a space or punctuation, ends the run.
        if (QChar::isLetterOrNumber(codePoint) || QChar::isMark(codePoint)) {
            current.append(codePoint);
        } else {
            flush();
        }
    }
    flush();
    return pieces;
}

QString leadingCharacters(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        // Text shorter than count is returned whole.
        if (next < 0) {
            return text;
        }
        end = next;
    }
    return text.left(end);
}

std::optional<QString> sanitizedUsername(const std::optional<QString> &text)
{
    if (!text) {
        return std::nullopt;
    }
    const QString joined = alphanumericPieces(text->toLower()).join(u'_');
    const QString result = leadingCharacters(joined, maximumUsernameLength).trimmed();
    return result.isEmpty() ? std::nullopt : std::optional<QString>(result);
}

std::optional<QString> usernameFromEmail(const std::optional<QString> &email)
{
    if (!email) {
        return std::nullopt;
    }
    // Example: @@jane.doe@x yields the pieces jane.doe and x, and the first becomes jane_doe.
    const QStringList pieces = email->split(u'@', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        return std::nullopt;
    }
    return sanitizedUsername(pieces.first());
}

} // namespace kavel::ExternalAuthProfileNormalizer
