#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kavel {

// Recognises the same text copied twice within a time window.
class ClipboardDoubleCopyDetector
{
public:
    // timeWindow in seconds.
    explicit ClipboardDoubleCopyDetector(double timeWindow);

    double timeWindow() const { return m_timeWindow; }

    // The repeated text (trimmed) when this change repeats the pending copy in time; a text of fewer
    // than two characters, or none, leaves the pending copy as it is.
    std::optional<QString> processClipboardChange(const std::optional<QString> &text, const QDateTime &at);
    // Forgets a pending copy older than the window.
    void expireIfNeeded(const QDateTime &now);
    void clear();

    // Trimmed of whitespace and line breaks; none when nothing is left.
    static std::optional<QString> normalized(const std::optional<QString> &text);

private:
    double m_timeWindow;
    // Both set or both empty.
    std::optional<QString> m_lastText;
    std::optional<QDateTime> m_lastCopiedAt;
};

} // namespace kavel
