#pragma once

#include "core/ports/AccessibilityApi.h"

#include <QRectF>
#include <QString>

#include <optional>

namespace kavel {

class Logger;

// Reads the focused text element of another application: its text, selection, caret and caret
// rectangle. Never writes into the other application, and never reads a password field's text.
class TextCaptureService
{
public:
    struct CapturedText
    {
        std::optional<QString> fullText;
        std::optional<QString> selectedText;
        friend bool operator==(const CapturedText &, const CapturedText &) = default;
    };

    struct TextWithContext
    {
        CapturedText captured;
        // UTF-16 offset of the caret, or of the selection's start.
        std::optional<qint64> cursorPosition;
    };

    struct WordWithContext
    {
        QString word;
        QString context;
        friend bool operator==(const WordWithContext &, const WordWithContext &) = default;
    };

    TextCaptureService(AccessibilityApi &accessibility, Logger &logger);

    // The process's service over the installed accessibility port.
    static TextCaptureService &shared();

    // The application that was frontmost when a hotkey was pressed; reads may go there instead.
    std::optional<qint32> previousAppPID() const { return m_previousAppPID; }
    void setPreviousAppPID(std::optional<qint32> pid) { m_previousAppPID = pid; }

    AXElement getFocusedElement(bool usePreviousApp);
    // The focused element's text and selection; empty when anything is missing or it is a password field.
    TextWithContext getFocusedTextWithContext(bool usePreviousApp);
    bool isSecureTextField(const AXElement &element);
    std::optional<qint64> getCursorPosition(const AXElement &element);
    // The selection's or caret's rectangle in the system-wide focused element, in global coordinates.
    std::optional<QRectF> getCaretScreenRect();

    // The word before the caret and up to 200 characters before it. cursorPosition is in UTF-16
    // units; a position inside a character counts from that character's start.
    static std::optional<WordWithContext> extractLastWord(const QString &text, std::optional<qint64> cursorPosition);
    // The sentence before the caret.
    static std::optional<QString> extractCurrentSentence(const QString &text, std::optional<qint64> cursorPosition);

private:
    AXElement focusedElement(bool usePreviousApp, bool report);
    std::optional<AXValue> readAttribute(const AXElement &element, const QString &attribute);
    AXElement getAttributeValue(const AXElement &element, const QString &attribute);
    std::optional<QString> getStringAttribute(const AXElement &element, const QString &attribute);
    std::optional<AXRange> getSelectedTextRange(const AXElement &element);

    AccessibilityApi &m_accessibility;
    Logger &m_logger;
    std::optional<qint32> m_previousAppPID;
};

} // namespace kavel
