/*
 * Tests PanelGeometry's placement math on synthetic screen layouts. A layout holds screens (frame
 * plus visible area), an optional screen index and the pointer. firstPlacement feeds
 * hotkeyPlacement, which uses the caret, or otherPlacement into clampedOrigin, so each expected
 * origin is after clamping. The remaining tests cover the limits of panelHeight and resized, which
 * grows the panel from one edge and may switch that edge.
 */
#include "core/panel/PanelGeometry.h"

#include <QtTest>

using namespace kavel;

namespace {

// A 1920 x 1080 screen with a 30 px top bar.
PanelScreen screenAt(double x, double y, double w = 1920, double h = 1080)
{
    // The visible area is the frame minus the top bar, with y growing downward.
    return { QRectF(x, y, w, h), QRectF(x, y + 30, w, h - 30) };
}

ScreenLayout oneScreen(QPointF pointer = { 500, 500 })
{
    return { { screenAt(0, 0) }, 0, pointer };
}

} // namespace

class PanelGeometryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstPlacement_data();
    void firstPlacement();
    void heightFollowsContentWithinLimits_data();
    void heightFollowsContentWithinLimits();
    void growingKeepsTheEdgeNearestTheCaret();
};

// All rows place a 560 x 200 panel. Above a caret at y 600 the origin is 600−8−200 = 392. The
// right edge clamps to 1920−560−8. Without a caret the origin sits 20 px right of and below the
// pointer. The other trigger centres it at (1920−560)/2 = 680, 40 px below the visible top at 30.
void PanelGeometryTest::firstPlacement_data()
{
    QTest::addColumn<ScreenLayout>("layout");
    QTest::addColumn<bool>("hotkey");
    QTest::addColumn<std::optional<QRectF>>("caret");
    QTest::addColumn<QPointF>("origin");

    // Bottom edge 8 px above the caret's top, left edges aligned.
    QTest::newRow("above the caret") << oneScreen() << true << std::optional(QRectF(300, 600, 2, 18))
                                     << QPointF(300, 600 - 8 - 200);
    // No room above: the top goes 8 px below the caret's bottom.
    QTest::newRow("below a caret near the top")
        << oneScreen() << true << std::optional(QRectF(300, 100, 2, 18)) << QPointF(300, 126);
    QTest::newRow("caret at the right edge")
        << oneScreen() << true << std::optional(QRectF(1900, 600, 2, 18)) << QPointF(1920 - 560 - 8, 392);
    QTest::newRow("pointer without a caret")
        << oneScreen({ 700, 400 }) << true << std::optional<QRectF>() << QPointF(720, 420);
    QTest::newRow("pointer in the bottom corner")
        << oneScreen({ 1910, 1070 }) << true << std::optional<QRectF>() << QPointF(1920 - 568, 1080 - 208);
    QTest::newRow("other trigger") << oneScreen() << false << std::optional<QRectF>() << QPointF(680, 70);

    // Side by side: a caret at x 1925 clamps to 1920+8 on the right screen. For the other trigger,
    // index 1 picks the right screen, giving 1920+680.
    const ScreenLayout sideBySide { { screenAt(0, 0), screenAt(1920, 0) }, 0, { 100, 100 } };
    QTest::newRow("caret on the right screen")
        << sideBySide << true << std::optional(QRectF(1925, 500, 2, 18)) << QPointF(1928, 292);
    QTest::newRow("other trigger on the primary of two")
        << ScreenLayout { sideBySide.screens, 1, {} } << false << std::optional<QRectF>() << QPointF(1920 + 680, 70);

    // The lower screen starts at y 1080 with its visible top at 1110. Above a caret at 1120 would
    // be 912, off that screen, so the panel goes to 1138+8 = 1146. A caret at 1900 fits above at
    // 1692, and x clamps to 1280−568.
    const ScreenLayout stacked { { screenAt(0, 0), screenAt(0, 1080, 1280, 1024) }, 0, { 100, 100 } };
    QTest::newRow("caret at the top of the lower screen goes below it")
        << stacked << true << std::optional(QRectF(40, 1120, 2, 18)) << QPointF(40, 1146);
    QTest::newRow("caret low on the lower screen")
        << stacked << true << std::optional(QRectF(1000, 1900, 2, 18)) << QPointF(1280 - 568, 1692);

    // The pointer picks the screen, and the caret-based origin, far up and left, clamps to that
    // screen's corner plus margin: (8, 30+8).
    QTest::newRow("caret off every screen, pointer decides")
        << oneScreen({ 900, 900 }) << true << std::optional(QRectF(-5000, -5000, 2, 18)) << QPointF(8, 38);
    // Both rows match a 1440 x 900 area: centred x (1440−560)/2 = 440, and a far caret clamped to
    // (1440−568, 900−208).
    QTest::newRow("no screens") << ScreenLayout { {}, std::nullopt, { 0, 0 } } << false << std::optional<QRectF>()
                                << QPointF(440, 40);
    QTest::newRow("no screens, caret far away")
        << ScreenLayout { {}, std::nullopt, { 0, 0 } } << true << std::optional(QRectF(5000, 5000, 2, 18))
        << QPointF(1440 - 568, 900 - 208);
}

void PanelGeometryTest::firstPlacement()
{
    QFETCH(ScreenLayout, layout);
    QFETCH(bool, hotkey);
    QFETCH(std::optional<QRectF>, caret);
    QFETCH(QPointF, origin);

    const QSizeF size(560, 200);
    const PanelPlacement placement
        = hotkey ? PanelGeometry::hotkeyPlacement(layout, size, caret) : PanelGeometry::otherPlacement(layout, size);
    QCOMPARE(PanelGeometry::clampedOrigin(layout, size, placement.origin, placement.anchor), origin);
}

// The height stays between 150 and 520 and at most 32 px less than the area (400 gives 368), but
// the 150 minimum wins on a 100 px area.
void PanelGeometryTest::heightFollowsContentWithinLimits_data()
{
    QTest::addColumn<double>("wanted");
    QTest::addColumn<double>("areaHeight");
    QTest::addColumn<double>("height");

    QTest::newRow("small content") << 40.0 << 1050.0 << 150.0;
    QTest::newRow("fits") << 310.0 << 1050.0 << 310.0;
    QTest::newRow("taller than the panel may be") << 2000.0 << 1050.0 << 520.0;
    QTest::newRow("taller than a short screen") << 2000.0 << 400.0 << 368.0;
    QTest::newRow("screen shorter than the minimum") << 2000.0 << 100.0 << 150.0;
}

void PanelGeometryTest::heightFollowsContentWithinLimits()
{
    QFETCH(double, wanted);
    QFETCH(double, areaHeight);
    QFETCH(double, height);
    QCOMPARE(PanelGeometry::panelHeight(wanted, QRectF(0, 0, 1000, areaHeight)), height);
}

// The caret spans y 558–576 and the panel 400–550. Growing to 300 with the bottom edge fixed keeps
// the bottom at 550, giving y 250. With the top edge fixed, y stays 400.
void PanelGeometryTest::growingKeepsTheEdgeNearestTheCaret()
{
    const ScreenLayout layout = oneScreen();
    const QRectF caret(100, 558, 2, 18);
    const QRectF above(100, 400, 560, 150);
    PanelEdge edge = PanelEdge::bottom;
    QCOMPARE(PanelGeometry::resized(layout, above, 300, edge, caret), QRectF(100, 250, 560, 300));
    QCOMPARE(edge, PanelEdge::bottom);
    edge = PanelEdge::top;
    QCOMPARE(PanelGeometry::resized(layout, above, 300, edge, caret), QRectF(100, 400, 560, 300));
    // No room left above the caret: the panel goes below it rather than over the line.
    edge = PanelEdge::bottom;
    // Bottom-fixed, the top would land at 550−520 = 30, the visible top itself, so the panel moves
    // to 576+8 = 584 and the edge becomes top.
    QCOMPARE(PanelGeometry::resized(layout, above, 520, edge, caret), QRectF(100, 584, 560, 520));
    QCOMPARE(edge, PanelEdge::top);
    // A panel taller than a tiny screen keeps its top visible.
    const ScreenLayout tiny { { { QRectF(0, 0, 400, 120), QRectF(0, 0, 400, 120) } }, 0, {} };
    // 560 x 150 cannot fit 400 x 120 with margins, so both axes fall back to the 8 px top-left
    // margin.
    QCOMPARE(PanelGeometry::clampedOrigin(tiny, QSizeF(560, 150), QPointF(50, 50), QPointF(50, 50)), QPointF(8, 8));
}

QTEST_GUILESS_MAIN(PanelGeometryTest)
#include "tst_PanelGeometry.moc"
