#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace kavel {

// One screen in Qt's global coordinates (origin top left, y down).
struct PanelScreen
{
    QRectF frame;
    // The frame without panels and docks.
    QRectF available;
};

// The screens as the placement rules see them.
struct ScreenLayout
{
    // In the desktop's order; may be empty.
    QList<PanelScreen> screens;
    // Index into screens of the primary screen; absent when there is none.
    std::optional<qsizetype> primary;
    QPointF pointer;
};

// Which edge of the panel faces the caret; that edge stays put when the content grows.
enum class PanelEdge { top, bottom };

// Where the panel first goes: its top-left corner, the point that picks the screen, and the
// edge to keep when it is resized.
struct PanelPlacement
{
    QPointF origin;
    QPointF anchor;
    PanelEdge fixedEdge = PanelEdge::bottom;
};

// The sizing and placement rules of the floating panel, over screen rectangles only.
namespace PanelGeometry {

inline constexpr double width = 560;
inline constexpr double minimumHeight = 150;
inline constexpr double maximumHeight = 520;
inline constexpr double screenMargin = 8;
inline constexpr double caretGap = 8;
inline constexpr double pointerOffset = 20;
inline constexpr double topOffset = 40;
// Stands in for the available geometry when the desktop reports no screen.
inline constexpr QRectF fallbackScreen { 0, 0, 1440, 900 };

// The available geometry the panel's height is measured against: the panel's screen, else the
// primary, else the first, else the fall-back.
QRectF sizingArea(const ScreenLayout &layout, std::optional<QPointF> panelCentre);
// The panel's height for content that wants `wanted`: 150 to 520, and no more than the area's
// height less 32.
double panelHeight(double wanted, const QRectF &area);
// The available geometry of the screen holding the anchor, else the preferred origin, else the
// pointer; else the primary screen's, else the first's, else the fall-back.
QRectF clampArea(const ScreenLayout &layout, QPointF preferredOrigin, QPointF anchor);
// The origin moved so the panel keeps 8 px inside the area holding the anchor; when the panel is
// larger than the area, the left and top margins win.
QPointF clampedOrigin(const ScreenLayout &layout, QSizeF panelSize, QPointF preferredOrigin, QPointF anchor);
// Next to the caret: bottom edge 8 px above its top, left edges aligned; below it when the panel
// does not fit above. Without a caret, 20 px right of and below the pointer.
PanelPlacement hotkeyPlacement(const ScreenLayout &layout, QSizeF panelSize, std::optional<QRectF> caret);
// Centred, 40 px below the top of the primary screen's available geometry.
PanelPlacement otherPlacement(const ScreenLayout &layout, QSizeF panelSize);
// The frame for a new height, keeping the fixed edge where it is. A panel above the caret that no
// longer fits there moves below it, so it never covers the line being written; fixedEdge follows.
QRectF resized(const ScreenLayout &layout, const QRectF &frame, double height, PanelEdge &fixedEdge,
               std::optional<QRectF> caret);

} // namespace PanelGeometry

} // namespace kavel
