/*
 * Strips invisible control and format characters from captured text and maps offsets in the
 * original onto the stripped result. Both functions decode code points with codePointAt, so they
 * agree on what is removed. A lone surrogate becomes one U+FFFD unit in the text and counts as one
 * unit in the offset.
 */
#include "core/capture/InputValidator.h"

#include <algorithm>

namespace kavel {

namespace {

bool isRemoved(char32_t codePoint)
{
    // These three are Cc but are kept, because they shape the text's lines.
    if (codePoint == U'\t' || codePoint == U'\n' || codePoint == U'\r') {
        return false;
    }
    const QChar::Category category = QChar::category(codePoint);
    // Cf includes, for example, the zero width space U+200B and the soft hyphen U+00AD.
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// Length in UTF-16 units of the code point at i; 0 for a lone surrogate.
qsizetype codePointAt(const QString &text, qsizetype i, char32_t *codePoint)
{
    const QChar unit = text[i];
    if (!unit.isSurrogate()) {
        *codePoint = unit.unicode();
        return 1;
    }
    if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *codePoint = QChar::surrogateToUcs4(unit, text[i + 1]);
        return 2;
    }
    // A low surrogate on its own, or a high surrogate at the end or before a unit that is not a
    // low surrogate.
    return 0;
}

} // namespace

QString InputValidator::sanitizeForDisplay(const QString &text)
{
    // Most captured text needs no change; find the first unit that does before copying.
    qsizetype first = 0;
    for (char32_t codePoint = 0; first < text.size();) {
        const qsizetype length = codePointAt(text, first, &codePoint);
        if (length == 0 || isRemoved(codePoint)) {
            break;
        }
        first += length;
    }
    // Nothing to change: the input is returned as it is.
    if (first == text.size()) {
        return text;
    }

    QString result;
    result.reserve(text.size());
    result.append(QStringView(text).first(first));
    for (qsizetype i = first; i < text.size();) {
        char32_t codePoint = 0;
        const qsizetype length = codePointAt(text, i, &codePoint);
        if (length == 0) {
            // One unit is replaced by one unit, so lengths after this point still line up.
            result.append(QChar::ReplacementCharacter);
            ++i;
            continue;
        }
        if (!isRemoved(codePoint)) {
            result.append(QStringView(text).sliced(i, length));
        }
        i += length;
    }
    return result;
}

qsizetype InputValidator::sanitizedOffset(const QString &text, qsizetype offset)
{
    // A negative offset gives 0; one past the end gives the full sanitized length.
    const qsizetype end = std::clamp<qsizetype>(offset, 0, text.size());
    qsizetype kept = 0;
    for (qsizetype i = 0; i < end;) {
        char32_t codePoint = 0;
        const qsizetype length = codePointAt(text, i, &codePoint);
        if (length == 0) {
            // Matches the single U+FFFD unit that sanitizeForDisplay writes.
            ++kept;
            ++i;
            continue;
        }
        // An offset between the halves of a pair stops before the pair. For "a", U+200B, "b",
        // offset 2 gives 1 and offset 3 gives 2.
        if (i + length > end) {
            break;
        }
        if (!isRemoved(codePoint)) {
            kept += length;
        }
        i += length;
    }
    return kept;
}

} // namespace kavel
