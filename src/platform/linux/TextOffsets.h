#pragma once

#include <QString>

namespace kavel {

// Toolkits count text offsets differently: Qt in UTF-16 code units, GTK in code points.
namespace TextOffsets {

// The UTF-16 offset of a code-point offset in text; offsets past the end clamp to its length.
qint64 utf16FromCodePoints(const QString &text, qint64 codePointOffset);
// The code-point offset of a UTF-16 offset; an offset inside a surrogate pair counts the pair's start.
qint64 codePointsFromUtf16(const QString &text, qint64 utf16Offset);

} // namespace TextOffsets

} // namespace kavel
