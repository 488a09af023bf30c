/*
 * Reads the focused text field of the frontmost application, or of a remembered one, through the
 * accessibility API. It then derives the word or sentence before the caret. Reads start only after
 * a process trust check and go from the system-wide element to the focused application, then to
 * the focused UI element. readAttribute turns every failed read into nothing and logs unexpected
 * errors; the typed helpers also reject values of the wrong kind. Caret offsets arrive in UTF-16
 * units and are moved back to a cluster boundary before DocumentContextManager sees the text.
 */
#include "core/capture/TextCaptureService.h"

#include "core/app/Logger.h"
#include "core/app/PlatformServices.h"
#include "core/capture/DocumentContextManager.h"
#include "core/capture/ReverseGraphemeCursor.h"

namespace kavel {

namespace {

const QString kFocusedApplication = QStringLiteral("AXFocusedApplication");
const QString kFocusedUIElement = QStringLiteral("AXFocusedUIElement");
const QString kValue = QStringLiteral("AXValue");
const QString kSelectedText = QStringLiteral("AXSelectedText");
const QString kSelectedTextRange = QStringLiteral("AXSelectedTextRange");
const QString kRole = QStringLiteral("AXRole");
const QString kSecureTextField = QStringLiteral("AXSecureTextField");
const QString kBoundsForRange = QStringLiteral("AXBoundsForRange");

// In grapheme clusters, not UTF-16 units.
constexpr qsizetype kContextLength = 200;

// The text before the caret. The caret arrives in UTF-16 units; one inside a character
// (a surrogate pair, a base and its combining marks, an emoji sequence) counts from its start.
std::optional<QStringView> textBeforeCaret(const QString &text, std::optional<qint64> cursorPosition)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // No caret means the end of the text, and a caret past the end is clamped to it.
    const qint64 caret = std::min<qint64>(text.size(), cursorPosition.value_or(text.size()));
    if (caret <= 0) {
        return std::nullopt;
    }
    // For "ab" followed by an emoji written as a surrogate pair, a caret at 3 (between the halves)
    // snaps to 2, giving "ab".
    const qsizetype end = ReverseGraphemeCursor(text, static_cast<qsizetype>(caret)).position();
    // A caret inside the first cluster leaves nothing before it.
    if (end <= 0) {
        return std::nullopt;
    }
    return QStringView(text).first(end);
}

} // namespace

TextCaptureService::TextCaptureService(AccessibilityApi &accessibility, Logger &logger)
    : m_accessibility(accessibility)
    , m_logger(logger)
{ }

TextCaptureService &TextCaptureService::shared()
{
    // Built on first use. The platform's accessibility object and the shared logger must outlive
    // it.
    static TextCaptureService service(*platformServices().accessibility, Logger::shared());
    return service;
}

AXElement TextCaptureService::getFocusedElement(bool usePreviousApp)
{
    // Without trust no element is read, and nothing is logged.
    if (!m_accessibility.isProcessTrusted(false)) {
        return nullptr;
    }
    // The silent variant of the lookup.
    return focusedElement(usePreviousApp, false);
}

AXElement TextCaptureService::focusedElement(bool usePreviousApp, bool report)
{
    AXElement application;
    // When no previous process is remembered, the system-wide focused application is used.
    if (usePreviousApp && m_previousAppPID) {
        if (report) {
            m_logger.log(QStringLiteral("[TextCaptureService] Using previous app PID: %1").arg(*m_previousAppPID));
        }
        application = m_accessibility.applicationElement(*m_previousAppPID);
    } else {
        application = getAttributeValue(m_accessibility.systemWideElement(), kFocusedApplication);
    }
    if (!application) {
        if (report) {
            m_logger.log(QStringLiteral("[TextCaptureService] Could not get focused application"));
        }
        return nullptr;
    }
    AXElement element = getAttributeValue(application, kFocusedUIElement);
    if (!element && report) {
        m_logger.log(QStringLiteral("[TextCaptureService] Could not get focused UI element"));
    }
    return element;
}

TextCaptureService::TextWithContext TextCaptureService::getFocusedTextWithContext(bool usePreviousApp)
{
    if (!m_accessibility.isProcessTrusted(false)) {
        m_logger.log(QStringLiteral("[TextCaptureService] No Accessibility permission"));
        return {};
    }
    const AXElement element = focusedElement(usePreviousApp, true);
    // A password must never leave its field, whatever the caller checked before.
    if (!element || isSecureTextField(element)) {
        return {};
    }
    TextWithContext result;
    // Empty values come back as nothing, just like absent ones.
    result.captured.fullText = getStringAttribute(element, kValue);
    result.captured.selectedText = getStringAttribute(element, kSelectedText);
    // The start of the selection; with no selection, the caret.
    result.cursorPosition = getCursorPosition(element);
    return result;
}

bool TextCaptureService::isSecureTextField(const AXElement &element)
{
    return getStringAttribute(element, kRole) == kSecureTextField;
}

std::optional<qint64> TextCaptureService::getCursorPosition(const AXElement &element)
{
    const auto range = getSelectedTextRange(element);
    return range ? std::optional<qint64>(range->location) : std::nullopt;
}

std::optional<QRectF> TextCaptureService::getCaretScreenRect()
{
    if (!m_accessibility.isProcessTrusted(false)) {
        return std::nullopt;
    }
    // Always the current focus, even when a previous application is remembered, and nothing is
    // logged.
    const AXElement application = getAttributeValue(m_accessibility.systemWideElement(), kFocusedApplication);
    const AXElement element = application ? getAttributeValue(application, kFocusedUIElement) : nullptr;
    if (!element) {
        return std::nullopt;
    }
    const auto range = getSelectedTextRange(element);
    if (!range) {
        return std::nullopt;
    }
    // Asks for the bounds of the selected range itself; with an empty selection, that is the
    // caret's place.
    const AXResult bounds = m_accessibility.copyParameterizedAttribute(element, kBoundsForRange, AXValue(*range));
    if (bounds.status != AXError::success || !std::holds_alternative<QRectF>(bounds.value)) {
        return std::nullopt;
    }
    return std::get<QRectF>(bounds.value);
}

std::optional<AXValue> TextCaptureService::readAttribute(const AXElement &element, const QString &attribute)
{
    const AXResult result = m_accessibility.copyAttribute(element, attribute);
    if (result.status == AXError::success) {
        return result.value;
    }
    // These two are normal for elements without the attribute, so they are not logged.
    if (result.status != AXError::noValue && result.status != AXError::attributeUnsupported) {
        m_logger.log(QStringLiteral("[TextCaptureService] AXError %1 reading %2").arg(result.status).arg(attribute));
    }
    return std::nullopt;
}

AXElement TextCaptureService::getAttributeValue(const AXElement &element, const QString &attribute)
{
    const auto value = readAttribute(element, attribute);
    if (!value || !std::holds_alternative<AXElement>(*value)) {
        return nullptr;
    }
    return std::get<AXElement>(*value);
}

std::optional<QString> TextCaptureService::getStringAttribute(const AXElement &element, const QString &attribute)
{
    const auto value = readAttribute(element, attribute);
    // An empty string is treated as absent.
    if (!value || !std::holds_alternative<QString>(*value) || std::get<QString>(*value).isEmpty()) {
        return std::nullopt;
    }
    return std::get<QString>(*value);
}

std::optional<AXRange> TextCaptureService::getSelectedTextRange(const AXElement &element)
{
    const auto value = readAttribute(element, kSelectedTextRange);
    if (!value || !std::holds_alternative<AXRange>(*value)) {
        return std::nullopt;
    }
    return std::get<AXRange>(*value);
}

std::optional<TextCaptureService::WordWithContext>
TextCaptureService::extractLastWord(const QString &text, std::optional<qint64> cursorPosition)
{
    const auto prefix = textBeforeCaret(text, cursorPosition);
    if (!prefix) {
        return std::nullopt;
    }
    const auto current = DocumentContextManager::extractCurrentWord(*prefix);
    // A caret right after a separator gives an empty word, which is reported as nothing.
    if (current.word.isEmpty()) {
        return std::nullopt;
    }
    const auto context = DocumentContextManager::extractTranslationContext(*prefix, current.length, kContextLength);
    // Without context the word still counts, with an empty context string.
    return WordWithContext { current.word, context.value_or(QString()) };
}

std::optional<QString> TextCaptureService::extractCurrentSentence(const QString &text,
                                                                  std::optional<qint64> cursorPosition)
{
    const auto prefix = textBeforeCaret(text, cursorPosition);
    if (!prefix) {
        return std::nullopt;
    }
    QString sentence = DocumentContextManager::extractCurrentSentence(*prefix);
    // Text that ends in a terminator, or is only whitespace after the last one, has no current
    // sentence.
    if (sentence.isEmpty()) {
        return std::nullopt;
    }
    return sentence;
}

} // namespace kavel
