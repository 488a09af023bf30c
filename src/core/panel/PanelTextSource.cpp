/*
 * Turns one read of the focused field into a Capture: a secure field yields only the password
 * flag, while any other field, or no element at all, yields its text with context.
 */
#include "core/panel/PanelTextSource.h"

namespace kavel {

PanelTextSource::Capture CaptureServiceTextSource::captureFocusedText()
{
    const bool usePreviousApp = m_service.previousAppPID().has_value();
    const AXElement element = m_service.getFocusedElement(usePreviousApp);
    if (element && m_service.isSecureTextField(element)) {
        return { .isPasswordField = true, .text = {} };
    }
    return { .isPasswordField = false, .text = m_service.getFocusedTextWithContext(usePreviousApp) };
}

} // namespace kavel
