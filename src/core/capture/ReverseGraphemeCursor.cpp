#include "core/capture/ReverseGraphemeCursor.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace kavel {

namespace {

// The first window reaches this far back; each widening doubles it.
constexpr qsizetype kInitialWindow = 256;
// How far below a window's wished-for start a provably clean cut is looked for.
constexpr qsizetype kSafeStartSearch = 1024;
// Without a clean cut, boundaries this close to the cut are not trusted: a cluster's rules look
// back over at most a few code points, far fewer than this.
constexpr qsizetype kUntrustedMargin = 64;

bool isAsciiControl(char16_t unit)
{
    return unit < 0x20 || unit == 0x7f;
}

} // namespace

ReverseGraphemeCursor::ReverseGraphemeCursor(QStringView text, qsizetype position)
    : m_text(text)
{
    position = std::clamp<qsizetype>(position, 0, text.size());
    // Whether position is a boundary depends on the code point after it, so look a little past it.
    m_windowEnd = std::min(text.size(), position + 4);
    if (m_windowEnd < text.size() && m_text[m_windowEnd - 1].isHighSurrogate()
        && m_text[m_windowEnd].isLowSurrogate()) {
        ++m_windowEnd;
    }
    computeWindow(std::max<qsizetype>(0, position - kInitialWindow));
    for (;;) {
        const auto it = std::upper_bound(m_boundaries.begin(), m_boundaries.end(), position);
        if (it != m_boundaries.begin()) {
            m_index = static_cast<std::size_t>(std::distance(m_boundaries.begin(), it) - 1);
            m_position = m_boundaries[m_index];
            return;
        }
        widen();
    }
}

bool ReverseGraphemeCursor::toPrevious()
{
    if (m_position == 0) {
        return false;
    }
    while (m_index == 0) {
        widen();
        const auto it = std::lower_bound(m_boundaries.begin(), m_boundaries.end(), m_position);
        m_index = static_cast<std::size_t>(std::distance(m_boundaries.begin(), it));
    }
    m_position = m_boundaries[--m_index];
    return true;
}

void ReverseGraphemeCursor::widen()
{
    const qsizetype grow = std::max(kInitialWindow, m_windowEnd - m_windowStart);
    computeWindow(std::max<qsizetype>(0, m_windowStart - grow));
}

void ReverseGraphemeCursor::computeWindow(qsizetype desiredStart)
{
    bool exact = true;
    const qsizetype start = safeStart(desiredStart, &exact);
    const qsizetype trustedFrom = exact ? start : start + kUntrustedMargin;
    m_windowStart = start;
    m_boundaries.clear();

    const QStringView window = m_text.sliced(start, m_windowEnd - start);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window.data(), window.size());
    for (qsizetype p = finder.position(); p >= 0; p = finder.toNextBoundary()) {
        if (start + p >= trustedFrom && !splitsSurrogatePair(start + p)) {
            m_boundaries.push_back(start + p);
        }
    }
}

// Qt's rules for scripts it tailors (Thai, Indic, Khmer) can mark every code unit of a neighbouring
// emoji as a boundary; a character is never cut in half, whatever they say.
bool ReverseGraphemeCursor::splitsSurrogatePair(qsizetype position) const
{
    return position > 0 && position < m_text.size() && m_text[position - 1].isHighSurrogate()
        && m_text[position].isLowSurrogate();
}

// A cut the cluster rules cannot see across: after a control character (always a break), or
// between two ASCII characters other than CR LF (neither extends nor joins anything).
qsizetype ReverseGraphemeCursor::safeStart(qsizetype desired, bool *exact) const
{
    *exact = true;
    if (desired <= 0) {
        return 0;
    }
    const qsizetype lowest = std::max<qsizetype>(1, desired - kSafeStartSearch);
    for (qsizetype s = desired; s >= lowest; --s) {
        const char16_t before = m_text[s - 1].unicode();
        const char16_t after = m_text[s].unicode();
        if (before < 0x80 && (after < 0x80 || isAsciiControl(before)) && !(before == u'\r' && after == u'\n')) {
            return s;
        }
    }
    if (desired - kSafeStartSearch <= 0) {
        return 0;
    }
    *exact = false;
    if (m_text[desired].isLowSurrogate() && m_text[desired - 1].isHighSurrogate()) {
        --desired;
    }
    return desired;
}

} // namespace kavel
