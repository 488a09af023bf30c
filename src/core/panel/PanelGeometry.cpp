/*
 * Pure rectangle arithmetic for the floating panel. It picks a screen's available area from
 * points, bounds the height, chooses a first origin next to the caret, next to the pointer or at
 * the top of the primary screen, and keeps a frame inside its area as it grows. sizingArea and
 * clampArea fall back to the primary screen, then the first, then the fixed fall-back rectangle,
 * so even an empty layout gives an area.
 */
#include "core/panel/PanelGeometry.h"

#include <algorithm>

namespace kavel::PanelGeometry {

namespace {

// Screens report half-open frames; a point on the right or bottom edge belongs to the neighbour.
bool holds(const QRectF &frame, QPointF point)
{
    return point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top()
        && point.y() < frame.bottom();
}

std::optional<QRectF> screenHolding(const ScreenLayout &layout, QPointF point)
{
    for (const PanelScreen &screen : layout.screens) {
        if (holds(screen.frame, point)) {
            // The first screen in order that holds the point wins, and its available area is
            // returned, not its frame.
            return screen.available;
        }
    }
    return std::nullopt;
}

QRectF primaryArea(const ScreenLayout &layout)
{
    // An index outside the list is treated like no primary.
    if (layout.primary && *layout.primary >= 0 && *layout.primary < layout.screens.size()) {
        return layout.screens[*layout.primary].available;
    }
    if (!layout.screens.isEmpty()) {
        return layout.screens.first().available;
    }
    return fallbackScreen;
}

} // namespace

QRectF sizingArea(const ScreenLayout &layout, std::optional<QPointF> panelCentre)
{
    if (panelCentre) {
        if (const auto area = screenHolding(layout, *panelCentre)) {
            return *area;
        }
    }
    return primaryArea(layout);
}

double panelHeight(double wanted, const QRectF &area)
{
    // Example: an area 900 high caps at min(868, 520) = 520, so 600 wanted gives 520 and 100
    // wanted gives 150. An area 100 high gives a cap of 68, but the minimum of 150 still wins.
    const double cap = std::min(area.height() - 32, maximumHeight);
    const double top = std::max(minimumHeight, cap);
    return std::min(top, std::max(wanted, minimumHeight));
}

QRectF clampArea(const ScreenLayout &layout, QPointF preferredOrigin, QPointF anchor)
{
    for (const QPointF point : { anchor, preferredOrigin, layout.pointer }) {
        if (const auto area = screenHolding(layout, point)) {
            return *area;
        }
    }
    return primaryArea(layout);
}

QPointF clampedOrigin(const ScreenLayout &layout, QSizeF panelSize, QPointF preferredOrigin, QPointF anchor)
{
    const QRectF v = clampArea(layout, preferredOrigin, anchor);
    // Example: area 0 to 1440 wide, panel 560 wide, preferred x 1000: min(872, 1000) = 872, then
    // max(8, 872) = 872.
    const double x = std::max(v.left() + screenMargin,
                              std::min(v.right() - panelSize.width() - screenMargin, preferredOrigin.x()));
    const double y = std::max(v.top() + screenMargin,
                              std::min(v.bottom() - panelSize.height() - screenMargin, preferredOrigin.y()));
    return { x, y };
}

PanelPlacement hotkeyPlacement(const ScreenLayout &layout, QSizeF panelSize, std::optional<QRectF> caret)
{
    if (!caret) {
        const QPointF pointer = layout.pointer;
        return { pointer + QPointF(pointerOffset, pointerOffset), pointer, PanelEdge::top };
    }
    const QPointF anchor = caret->center();
    const QPointF above(caret->left(), caret->top() - caretGap - panelSize.height());
    const QRectF area = clampArea(layout, above, anchor);
    // Example: a caret top at 100 and a panel 150 high give y = -58, which is above an area top of
    // 0 plus 8, so the panel goes below the caret.
    if (above.y() >= area.top() + screenMargin) {
        return { above, anchor, PanelEdge::bottom };
    }
    return { QPointF(caret->left(), caret->bottom() + caretGap), anchor, PanelEdge::top };
}

PanelPlacement otherPlacement(const ScreenLayout &layout, QSizeF panelSize)
{
    const QRectF v = primaryArea(layout);
    const QPointF anchor(v.center().x(), v.top());
    return { QPointF(anchor.x() - panelSize.width() / 2, v.top() + topOffset), anchor, PanelEdge::top };
}

QRectF resized(const ScreenLayout &layout, const QRectF &frame, double height, PanelEdge &fixedEdge,
               std::optional<QRectF> caret)
{
    // A bottom-fixed frame grows upward. The width is reset to the constant 560, whatever the
    // frame had.
    const double top = fixedEdge == PanelEdge::bottom ? frame.bottom() - height : frame.top();
    QRectF result(frame.left(), top, width, height);
    if (fixedEdge == PanelEdge::bottom && caret) {
        const QRectF area = clampArea(layout, result.topLeft(), caret->center());
        if (result.top() < area.top() + screenMargin) {
            result.moveTop(caret->bottom() + caretGap);
            fixedEdge = PanelEdge::top;
        }
    }
    return result;
}

} // namespace kavel::PanelGeometry
