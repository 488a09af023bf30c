#pragma once

#include <QRectF>

#include <chrono>
#include <functional>
#include <optional>

namespace kavel {

// What the panel window tells its manager.
class PanelWindowEvents
{
public:
    virtual ~PanelWindowEvents() = default;
    // The user (or the window manager) moved the window to origin.
    virtual void panelDidMove(QPointF origin) = 0;
    // The window lost the keyboard to another window.
    virtual void panelDidResignKey() = 0;
    // The content was laid out again and may want another height.
    virtual void panelContentDidLayout() = 0;
    // Escape reached the window without a control taking it.
    virtual void panelCancelled() = 0;
};

// The one floating panel window, as the manager drives it. Geometry is in Qt's global coordinates.
class PanelWindow
{
public:
    virtual ~PanelWindow() = default;

    // The height the content wants at the panel's width.
    virtual double fittingHeight() const = 0;
    virtual QRectF frame() const = 0;
    // Moves and resizes without animation.
    virtual void setFrame(const QRectF &frame) = 0;
    // Mapped on screen (also while fading in or out).
    virtual bool isVisible() const = 0;
    virtual double alpha() const = 0;
    virtual void setAlpha(double alpha) = 0;
    // Animates the alpha; completion runs when it ends, also when a later animation replaces it.
    // Where the desktop cannot show opacity, sets it at once.
    virtual void animateAlpha(double alpha, std::chrono::milliseconds duration, std::function<void()> completion) = 0;
    // Maps the window above the others and takes the keyboard. triggerTimestamp is the
    // triggering key event's time (seconds since boot) when there is one.
    virtual void orderFrontAndFocus(std::optional<double> triggerTimestamp) = 0;
    virtual void orderOut() = 0;
    // Gives the keyboard back to the window that had it before the panel took it.
    virtual void returnFocus() = 0;
};

} // namespace kavel
