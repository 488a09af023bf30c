#pragma once

#include "core/ports/AccessibilityApi.h"

#include <QHash>

#include <chrono>
#include <memory>
#include <optional>

namespace kavel {

class Logger;

// Accessibility over the AT-SPI bus. Trusted means the bus answers and accessibility is on.
// The focused element is tracked from focus events, with a walk of the active application as
// fall-back. Every call is bounded by a short time-out; an application that missed one is left
// alone for a moment, so a hung application costs one wait, not one per attribute.
class AtspiAccessibilityApi : public AccessibilityApi
{
public:
    explicit AtspiAccessibilityApi(Logger &logger);
    // Logs to standard error only.
    AtspiAccessibilityApi();
    ~AtspiAccessibilityApi() override;

    bool isProcessTrusted(bool prompt) override;
    AXElement systemWideElement() override;
    AXElement applicationElement(qint64 pid) override;
    AXResult copyAttribute(const AXElement &element, const QString &attribute) override;
    AXResult copyParameterizedAttribute(const AXElement &element, const QString &attribute,
                                        const AXValue &parameter) override;

    // How long one call to another application may take.
    static constexpr std::chrono::milliseconds callTimeout { 250 };
    // How long an application that missed a time-out is not asked again.
    static constexpr std::chrono::milliseconds unresponsiveQuarantine { 2000 };

    struct State;

private:
    bool connect();

    Logger &m_logger;
    std::unique_ptr<State> m_state;
};

} // namespace kavel
