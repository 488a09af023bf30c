#pragma once

#include "core/ports/AccessibilityApi.h"

namespace kavel {

// Accessibility over the AT-SPI bus. Trusted means the bus answers and accessibility is on.
class AtspiAccessibilityApi : public AccessibilityApi
{
public:
    bool isProcessTrusted(bool prompt) override;
    AXElement systemWideElement() override;
    AXElement applicationElement(qint64 pid) override;
    AXResult copyAttribute(const AXElement &element, const QString &attribute) override;
    AXResult copyParameterizedAttribute(const AXElement &element, const QString &attribute,
                                        const AXValue &parameter) override;
};

} // namespace kavel
