/*
 * Detects a repeated copy by holding one pending copy, its trimmed text and its time, and
 * comparing each new clipboard change against it. Each change first drops a pending copy older
 * than the window and then normalizes the text. Empty or one-character text returns without
 * touching the pending copy. A match within the window clears the pending copy and returns the
 * text, so a third identical copy starts a new pair. Any other text replaces the pending copy.
 */
#include "core/clipboard/ClipboardDoubleCopyDetector.h"

#include "core/capture/ReverseGraphemeCursor.h"

namespace kavel {

namespace {

double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    // Millisecond difference expressed in seconds; it is negative when `to` precedes `from`, and a
    // negative gap passes the window test.
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

// Counts from the end, so a huge clipboard costs no more than a short one.
bool hasAtLeastTwoCharacters(const QString &text)
{
    ReverseGraphemeCursor cursor(text, text.size());
    return cursor.toPrevious() && cursor.toPrevious();
}

} // namespace

ClipboardDoubleCopyDetector::ClipboardDoubleCopyDetector(double timeWindow)
    : m_timeWindow(timeWindow)
{ }

std::optional<QString> ClipboardDoubleCopyDetector::processClipboardChange(const std::optional<QString> &text,
                                                                           const QDateTime &at)
{
    expireIfNeeded(at);
    const auto normalizedText = normalized(text);
    if (!normalizedText || !hasAtLeastTwoCharacters(*normalizedText)) {
        return std::nullopt;
    }
    // Dereferences m_lastCopiedAt because it is set whenever m_lastText is.
    if (m_lastText && *m_lastText == *normalizedText && secondsBetween(*m_lastCopiedAt, at) <= m_timeWindow) {
        clear();
        return normalizedText;
    }
    m_lastText = normalizedText;
    m_lastCopiedAt = at;
    return std::nullopt;
}

void ClipboardDoubleCopyDetector::expireIfNeeded(const QDateTime &now)
{
    if (m_lastCopiedAt && secondsBetween(*m_lastCopiedAt, now) > m_timeWindow) {
        clear();
    }
}

void ClipboardDoubleCopyDetector::clear()
{
    m_lastText.reset();
    m_lastCopiedAt.reset();
}

std::optional<QString> ClipboardDoubleCopyDetector::normalized(const std::optional<QString> &text)
{
    if (!text) {
        return std::nullopt;
    }
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

} // namespace kavel
