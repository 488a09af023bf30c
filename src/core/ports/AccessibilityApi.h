#pragma once

#include <QRectF>
#include <QString>

#include <memory>
#include <variant>

namespace kavel {

// Status codes of accessibility reads, as the capture rules know them.
namespace AXError {
inline constexpr int success = 0;
inline constexpr int failure = -25200;
inline constexpr int illegalArgument = -25201;
inline constexpr int invalidUIElement = -25202;
inline constexpr int cannotComplete = -25204;
inline constexpr int attributeUnsupported = -25205;
inline constexpr int notImplemented = -25208;
inline constexpr int apiDisabled = -25211;
inline constexpr int noValue = -25212;
} // namespace AXError

// An element of another application's accessibility tree; adapters subclass it.
class AccessibilityElement
{
public:
    virtual ~AccessibilityElement() = default;
};
using AXElement = std::shared_ptr<const AccessibilityElement>;

// A text range in UTF-16 code units of the element's text.
struct AXRange
{
    qint64 location = 0;
    qint64 length = 0;
    friend bool operator==(const AXRange &, const AXRange &) = default;
};

// What an attribute holds: nothing, text, an element, a range, a rectangle in global
// coordinates, or a flag.
using AXValue = std::variant<std::monostate, QString, AXElement, AXRange, QRectF, bool>;

struct AXResult
{
    int status = AXError::failure;
    AXValue value;
};

// The platform's accessibility interface, addressed by attribute name.
class AccessibilityApi
{
public:
    virtual ~AccessibilityApi() = default;

    // Whether this process may read other applications; with prompt, asks the system to allow it.
    virtual bool isProcessTrusted(bool prompt) = 0;
    // The element whose "AXFocusedApplication" is the application the user works in.
    virtual AXElement systemWideElement() = 0;
    // The application element of a running process, even when it is not frontmost.
    virtual AXElement applicationElement(qint64 pid) = 0;
    // Reads one attribute ("AXFocusedApplication", "AXFocusedUIElement", "AXValue", ...).
    virtual AXResult copyAttribute(const AXElement &element, const QString &attribute) = 0;
    // Reads one parameterised attribute ("AXBoundsForRange" with an AXRange).
    virtual AXResult copyParameterizedAttribute(const AXElement &element, const QString &attribute,
                                                const AXValue &parameter) = 0;
};

} // namespace kavel
