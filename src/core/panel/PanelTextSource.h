#pragma once

#include "core/capture/TextCaptureService.h"

#include <QRectF>

#include <optional>

namespace kavel {

// The focused text of the application the user works in, as the panel reads it.
class PanelTextSource
{
public:
    struct Capture
    {
        // The field is a password field; nothing else was read.
        bool isPasswordField = false;
        TextCaptureService::TextWithContext text;
    };

    virtual ~PanelTextSource() = default;

    // Reads from this application from now on instead of the focused one.
    virtual void setPreviousAppPID(qint32 pid) = 0;
    virtual Capture captureFocusedText() = 0;
    // The caret's or selection's rectangle in global coordinates.
    virtual std::optional<QRectF> caretScreenRect() = 0;
};

// The text capture service as the panel's text source.
class CaptureServiceTextSource : public PanelTextSource
{
public:
    explicit CaptureServiceTextSource(TextCaptureService &service)
        : m_service(service)
    { }

    void setPreviousAppPID(qint32 pid) override { m_service.setPreviousAppPID(pid); }
    Capture captureFocusedText() override;
    std::optional<QRectF> caretScreenRect() override { return m_service.getCaretScreenRect(); }

private:
    TextCaptureService &m_service;
};

} // namespace kavel
