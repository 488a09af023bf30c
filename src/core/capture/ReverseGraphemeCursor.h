#pragma once

#include <QStringView>

#include <vector>

namespace kavel {

// Walks user-perceived characters (grapheme clusters) backwards from a position, looking only at
// the stretch of text it walks over, so the cost follows the distance walked, not the text's size.
class ReverseGraphemeCursor
{
public:
    // Starts at the last cluster boundary at or before position (clamped to the text).
    ReverseGraphemeCursor(QStringView text, qsizetype position);

    qsizetype position() const { return m_position; }
    // Steps to the start of the cluster that ends at position(); false at the start of the text.
    bool toPrevious();

private:
    void computeWindow(qsizetype desiredStart);
    void widen();
    qsizetype safeStart(qsizetype desired, bool *exact) const;
    bool splitsSurrogatePair(qsizetype position) const;

    QStringView m_text;
    qsizetype m_windowEnd = 0;
    qsizetype m_windowStart = 0;
    // Every boundary in [first trusted position, m_windowEnd], ascending.
    std::vector<qsizetype> m_boundaries;
    std::size_t m_index = 0;
    qsizetype m_position = 0;
};

} // namespace kavel
