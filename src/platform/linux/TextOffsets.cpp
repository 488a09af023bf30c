#include "platform/linux/TextOffsets.h"

namespace kavel::TextOffsets {

qint64 utf16FromCodePoints(const QString &text, qint64 codePointOffset)
{
    qint64 utf16 = 0;
    for (qint64 points = 0; points < codePointOffset && utf16 < text.size(); ++points) {
        const bool pair
            = text.at(utf16).isHighSurrogate() && utf16 + 1 < text.size() && text.at(utf16 + 1).isLowSurrogate();
        utf16 += pair ? 2 : 1;
    }
    return utf16;
}

qint64 codePointsFromUtf16(const QString &text, qint64 utf16Offset)
{
    qint64 points = 0;
    qint64 utf16 = 0;
    const qint64 end = std::min<qint64>(utf16Offset, text.size());
    while (utf16 < end) {
        const bool pair
            = text.at(utf16).isHighSurrogate() && utf16 + 1 < text.size() && text.at(utf16 + 1).isLowSurrogate();
        if (pair && utf16 + 2 > end) {
            break;
        }
        utf16 += pair ? 2 : 1;
        ++points;
    }
    return points;
}

} // namespace kavel::TextOffsets
