#include "canvas/CanvasSnapping.h"

#include "canvas/InteractionTrace.h"
#include "render2d/CanvasCamera.h"
#include "render2d/OverlayItem.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/rig/ChordSnapRecord.h"
#include "tools/DrawingTool.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// A drawing tool that notes the points its moves get.
struct PlacingDrawing : DrawingTool
{
    QList<QPointF> moves;
    bool mouseMoveEvent(QMouseEvent *, const QPointF &world, Document *) override
    {
        moves.append(world);
        return true;
    }
};

// A canvas with the identity camera (a widget point is the world point),
// nothing drawn, no sheet viewports.
struct FakePort : CanvasSnapping::Port
{
    Document doc;
    bool hasDocument = true;
    Tool *activeTool = nullptr;
    std::optional<QRectF> shownSheet;
    std::optional<QPoint> cursor;
    CanvasCamera cam;
    Scene2DRenderer picture;
    InteractionTrace interaction;
    int repaints = 0;

    FakePort() { cam.center = QPointF(0.5, 0.5); }

    Document *document() const override { return hasDocument ? const_cast<Document *>(&doc) : nullptr; }
    Tool *tool() const override { return activeTool; }
    const CanvasCamera &camera() const override { return cam; }
    const Scene2DRenderer *renderer() const override { return &picture; }
    std::optional<QRectF> sheet() const override { return shownSheet; }
    bool gridShown() const override { return false; }
    Viewport *viewportAt(const QPointF &) const override { return nullptr; }
    DocumentObject *taggableAt(const QPointF &) override { return nullptr; }
    CanvasSnapping *sourceSnapping() const override { return nullptr; }
    const Scene2DRenderer *sourceRenderer() const override { return nullptr; }
    InteractionTrace &trace() override { return interaction; }
    std::optional<QPoint> cursorPixel() const override { return cursor; }
    void repaint() override { ++repaints; }
};

} // namespace

// The axis lock holds a placing drawing to its anchor's row or column; any
// other tool, or a drawing not placing, drops it; committing shows the
// locked axis in the marker's first slot.
TEST(CanvasSnapping, TheAxisLockHoldsOnlyAPlacingDrawing)
{
    struct Case
    {
        const char *what;
        int lock;
        bool tool;
        bool placing;
        bool commit;
        QPointF expected;
        int lockAfter;
        bool markerShown;
    };
    const QPointF world(30, 40);
    const Case cases[] = {
        {"no lock leaves the point", -1, true, true, true, world, -1, false},
        {"horizontal keeps the anchor's y", 0, true, true, true, QPointF(30, 10), 0, true},
        {"vertical keeps the anchor's x", 1, true, true, true, QPointF(10, 40), 1, true},
        {"without committing no marker shows", 0, true, true, false, QPointF(30, 10), 0, false},
        {"a drawing not placing drops the lock", 0, true, false, true, world, -1, false},
        {"no tool drops the lock", 1, false, false, true, world, -1, false},
    };
    for (const Case &c : cases) {
        FakePort port;
        PlacingDrawing drawing;
        drawing.state = c.placing ? DrawingTool::Placing : DrawingTool::Idle;
        drawing.anchor = QPointF(10, 10);
        port.activeTool = c.tool ? &drawing : nullptr;
        CanvasSnapping snapping(port);
        snapping.axisLock() = c.lock;
        EXPECT_EQ(snapping.applyAxisLock(world, c.commit), c.expected) << c.what;
        EXPECT_EQ(snapping.axisLock(), c.lockAfter) << c.what;
        EXPECT_EQ(snapping.marker().visible(), c.markerShown) << c.what;
        if (c.markerShown) {
            EXPECT_EQ(snapping.marker().last().kind, SnapEngine::AxisExtension) << c.what;
            EXPECT_EQ(snapping.marker().last().axisIndexA, c.lock) << c.what;
            EXPECT_EQ(snapping.marker().last().axisIndexB, -1) << c.what;
            EXPECT_EQ(snapping.marker().last().axisOriginA, QPointF(10, 10)) << c.what;
            EXPECT_EQ(port.repaints, 1) << c.what;
        }
    }
}

// Resolving: a sheet's corners snap even with snapping off, nothing snaps
// without a document or with neither sheet nor snapping; a commit shows the
// marker on a snap and hides it on a miss; the tool learns whether
// snapping is on.
TEST(CanvasSnapping, ResolvingSnapsToTheSheetAndKeepsTheMarkerOnACommit)
{
    struct Case
    {
        const char *what;
        bool document;
        bool sheet;
        bool commit;
        QPointF expected;
        bool markerShown;
    };
    const QPointF nearCorner(3, 2);
    const Case cases[] = {
        {"a sheet's corner snaps", true, true, true, QPointF(0, 0), true},
        {"without committing the marker stays as it was", true, true, false, QPointF(0, 0), true},
        {"no sheet and snapping off: the point stays, the marker goes", true, false, true, nearCorner, false},
        {"no document: nothing snaps", false, true, true, nearCorner, false},
    };
    for (const Case &c : cases) {
        FakePort port;
        port.hasDocument = c.document;
        if (c.sheet)
            port.shownSheet = QRectF(0, 0, 100, 50);
        PlacingDrawing drawing;
        drawing.snappingEnabled = true;
        port.activeTool = &drawing;
        CanvasSnapping snapping(port);
        // A marker left from before.
        SnapEngine::SnapResult before;
        before.kind = SnapEngine::Midpoint;
        snapping.marker().show(before);
        EXPECT_EQ(snapping.resolve(nearCorner, c.commit), c.expected) << c.what;
        EXPECT_EQ(snapping.marker().visible(), c.markerShown) << c.what;
        if (c.commit && c.markerShown)
            EXPECT_EQ(snapping.marker().last().kind, SnapEngine::Endpoint) << c.what;
        EXPECT_FALSE(drawing.snappingEnabled) << c.what;
        EXPECT_TRUE(bool(drawing.taggableObjectAt)) << c.what;
    }
}

// Clearing the acquired points takes an axis snap's marker with them, not
// a point's; either way the canvas repaints.
TEST(CanvasSnapping, ClearingAcquiredPointsHidesOnlyAnAxisMarker)
{
    const struct
    {
        SnapEngine::SnapKind kind;
        bool stays;
    } cases[] = {{SnapEngine::Endpoint, true}, {SnapEngine::AxisExtension, false}, {SnapEngine::AxisCrossing, false}};
    for (const auto &c : cases) {
        FakePort port;
        CanvasSnapping snapping(port);
        SnapEngine::AcquiredPoint point;
        point.point = QPointF(4, 4);
        snapping.engine().acquirePoint(point);
        SnapEngine::SnapResult shown;
        shown.kind = c.kind;
        snapping.marker().show(shown);
        snapping.clearAcquired();
        EXPECT_TRUE(snapping.engine().acquired.isEmpty()) << int(c.kind);
        EXPECT_EQ(snapping.marker().visible(), c.stays) << int(c.kind);
        EXPECT_EQ(port.repaints, c.stays ? 1 : 2) << int(c.kind);
    }
}

// After a setting changes, a placing drawing's preview moves at once to the
// last cursor point, snapped and locked; without a known cursor, a drawing
// not placing or a document nothing moves.
TEST(CanvasSnapping, ASettingChangeRefreshesAPlacingDrawingAtTheCursor)
{
    struct Case
    {
        const char *what;
        bool cursor;
        bool placing;
        bool document;
        bool moved;
    };
    const Case cases[] = {
        {"a placing drawing follows", true, true, true, true},
        {"the cursor never came", false, true, true, false},
        {"not placing", true, false, true, false},
        {"no document", true, true, false, false},
    };
    for (const Case &c : cases) {
        FakePort port;
        port.hasDocument = c.document;
        if (c.cursor)
            port.cursor = QPoint(30, 40);
        PlacingDrawing drawing;
        drawing.state = c.placing ? DrawingTool::Placing : DrawingTool::Idle;
        drawing.anchor = QPointF(10, 10);
        port.activeTool = &drawing;
        CanvasSnapping snapping(port);
        snapping.engine().enabled = true;
        snapping.engine().axisExtensions = false;
        snapping.axisLock() = 0;
        snapping.refreshPreview();
        if (!c.moved) {
            EXPECT_TRUE(drawing.moves.isEmpty()) << c.what;
            continue;
        }
        ASSERT_EQ(drawing.moves.size(), 1) << c.what;
        EXPECT_EQ(drawing.moves[0], QPointF(30, 10)) << c.what;
        EXPECT_EQ(drawing.rawPoint, QPointF(30, 40)) << c.what;
        EXPECT_FALSE(snapping.engine().axisFromActive) << c.what << ": axis extensions are off";
    }
}

// The chord chrome: an outline of more than two points is filled and
// stroked before the plan segment and the circle; a shorter one adds none.
TEST(CanvasSnapping, ChordChromeDrawsTheOutlineOnlyWhenThereIsOne)
{
    ChordSnap snap;
    snap.planSegment = QLineF(0, 0, 10, 0);
    snap.radius = 2.0;
    QList<OverlayItem> items;
    CanvasSnapping::appendChordChrome(items, snap, 1.0, Qt::red);
    EXPECT_EQ(items.size(), 3);
    snap.outline = QPolygonF({QPointF(0, 0), QPointF(4, 0), QPointF(4, 4)});
    items.clear();
    CanvasSnapping::appendChordChrome(items, snap, 1.0, Qt::red);
    ASSERT_EQ(items.size(), 5);
    EXPECT_TRUE(items[0].fill);
    EXPECT_DOUBLE_EQ(items.last().path.boundingRect().width(), 16.0) << "the circle is at least 8 pixels round";
}
