/*
 * Follows snapping from a raw pointer position to the point a tool gets, together with the state
 * it leaves on the canvas. resolveSnap() returns the point, and its commit flag decides whether
 * the marker changes too. A committed marker can then be acquired by dwelling, which adds an axis
 * to snap to for as long as its source object stays unchanged. The remaining tests cover the
 * overlay items of a chord snap, the sampling of the interaction trace, and the anchor that an
 * active tool supplies on pointer moves.
 */
#include "CanvasTestSupport.h"
#include "canvas/CanvasParts.h"

#include "canvas/InteractionTrace.h"
#include "canvas/PointAcquisition.h"
#include "canvas/CanvasSnapping.h"
#include "scene/data/rig/ChordSnap.h"
#include "tools/DrawingTool.h"
#include "tools/RotateTool.h"

#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace VRO;
using VRO::test::CanvasDoc;

TEST(CanvasSnap, ResolveCommitsOnlyWhenAsked)
{
    CanvasDoc t;
    t.line(QPointF(0, 0), QPointF(100, 0));
    // Snapping off: the raw point, no marker.
    EXPECT_EQ(t.view->resolveSnap(QPointF(98, 3), true), QPointF(98, 3));
    EXPECT_FALSE(t.view->owners().snapping.marker().visible());

    t.view->snapEngine.enabled = true;
    // The end (100, 0) is about 3.6 away and the line itself only 3, yet the end wins over the
    // nearer point on the line.
    EXPECT_EQ(t.view->resolveSnap(QPointF(98, 3), false), QPointF(100, 0));
    EXPECT_FALSE(t.view->owners().snapping.marker().visible());
    EXPECT_EQ(t.view->resolveSnap(QPointF(98, 3), true), QPointF(100, 0));
    EXPECT_TRUE(t.view->owners().snapping.marker().visible());
    // 12 pixels or more from everything: unchanged; the marker stays unless committing.
    EXPECT_EQ(t.view->resolveSnap(QPointF(300, 200), false), QPointF(300, 200));
    EXPECT_TRUE(t.view->owners().snapping.marker().visible());
    // A commit that finds nothing hides the marker, where the same call without commit left the
    // old one showing.
    EXPECT_EQ(t.view->resolveSnap(QPointF(300, 200), true), QPointF(300, 200));
    EXPECT_FALSE(t.view->owners().snapping.marker().visible());

    // Objects being moved never snap to themselves.
    LineObject *moving = t.line(QPointF(300, 200), QPointF(400, 200));
    const QSet<UniqueId> excluded{moving->id()};
    // The start of the new line is about 3.6 away and would be taken, as the next call shows. With
    // its id excluded the raw point comes back.
    EXPECT_EQ(t.view->resolveSnap(QPointF(302, 203), false, nullptr, &excluded), QPointF(302, 203));
    EXPECT_EQ(t.view->resolveSnap(QPointF(302, 203), false), QPointF(300, 200));
}

TEST(CanvasSnap, DwellAcquiresPointsWhichFollowTheirSource)
{
    CanvasDoc t;
    LineObject *a = t.line(QPointF(0, 0), QPointF(100, 0));
    t.view->snapEngine.enabled = true;
    ASSERT_EQ(t.view->resolveSnap(QPointF(99, 2), true), QPointF(100, 0));

    t.view->armAcquireDwell(QPoint(10, 10), t.view->owners().snapping.marker().last());
    EXPECT_TRUE(t.view->owners().snapping.acquisition().dwellTimer()->isActive());
    // A jitter within 3 pixels keeps the running dwell.
    const int before = t.view->owners().snapping.acquisition().dwellTimer()->remainingTime();
    // (2, 2) is about 2.8 pixels from where the dwell began. The pending position stays at the
    // first point, so the jitter is measured from there and cannot creep along.
    t.view->armAcquireDwell(QPoint(12, 12), t.view->owners().snapping.marker().last());
    EXPECT_LE(t.view->owners().snapping.acquisition().dwellTimer()->remainingTime(), before);
    EXPECT_EQ(t.view->owners().snapping.acquisition().pendingAt(), QPoint(10, 10));
    // Calls the timer's handler directly instead of waiting for the dwell to run out.
    t.view->onAcquireDwellTimeout();
    ASSERT_EQ(t.view->snapEngine.acquired.size(), 1);
    // What is acquired is the snapped world point, not the pixel position where the pointer
    // rested.
    EXPECT_EQ(t.view->snapEngine.acquired.first().point, QPointF(100, 0));
    EXPECT_EQ(t.view->snapEngine.acquired.first().weight, 100.0);
    EXPECT_TRUE(t.view->owners().snapping.acquisition().watches(a->id()));

    // Far from the line but on the vertical through the acquired point.
    const QPointF extended = t.view->resolveSnap(QPointF(102, 150), true);
    // x comes from the acquired point and y from the pointer, which was 2 off the vertical.
    EXPECT_EQ(extended, QPointF(100, 150));
    EXPECT_EQ(t.view->owners().snapping.marker().last().kind, int(SnapEngine::AxisExtension));

    // Moving the source drops the acquired point and the axis marker.
    a->setEndPoint({120, 0, 0});
    EXPECT_TRUE(t.view->snapEngine.acquired.isEmpty());
    EXPECT_FALSE(t.view->owners().snapping.marker().visible());
    EXPECT_EQ(t.view->owners().snapping.acquisition().watchCount(), 0);

    // Removal of a source drops its point too.
    t.view->snapEngine.acquirePoint({QPointF(5, 5), 100.0, a->id(), UniqueId::createNull()});
    t.view->syncAcquireSourceConnections();
    t.doc.removeObject(a->id());
    EXPECT_TRUE(t.view->snapEngine.acquired.isEmpty());
}

TEST(CanvasSnap, ChordSnapChromeDrawsTheLandedRecord)
{
    CanvasDoc t;
    ChordSnap snap;
    snap.point = {50.0, 10.0, 4000.0};
    snap.planSegment = QLineF(0, 10, 100, 10);
    snap.radius = 25.0;
    struct Case
    {
        QPolygonF outline;
        double pixelSize;
        int items;
        double radius;
    };
    // The disc's radius is the larger of 1.5 times the chord's radius and 8 pixels: 1.5 * 25 =
    // 37.5 beats 8 at a pixel size of 1, but 8 * 10 = 80 wins at 10. An outline adds two items.
    const Case cases[] = {
        {QPolygonF(), 1.0, 3, 37.5},
        {QPolygonF({{0, 0}, {100, 0}, {100, 20}, {0, 20}}), 1.0, 5, 37.5},
        // Zoomed out, the marker keeps 8 pixels.
        {QPolygonF(), 10.0, 3, 80.0},
    };
    for (const Case &c : cases) {
        snap.outline = c.outline;
        QList<OverlayItem> items;
        t.view->appendChordSnapChrome(items, snap, c.pixelSize, QColor(255, 170, 0));
        // The items are indexed from the end below, so a wrong count has to stop the test here.
        ASSERT_EQ(items.size(), c.items);
        // Outline items come first, so the segment, the filled item and the disc are the last
        // three whether or not there is an outline.
        const OverlayItem &segment = items[c.items - 3];
        EXPECT_EQ(segment.width, 3.0);
        EXPECT_EQ(segment.path.boundingRect(), QRectF(0, 10, 100, 0));
        const QRectF disc = items.last().path.boundingRect();
        EXPECT_NEAR(disc.width(), 2 * c.radius, 1e-6);
        EXPECT_NEAR(disc.center().x(), 50.0, 1e-6);
        EXPECT_TRUE(items[c.items - 2].fill);
        EXPECT_EQ(items[c.items - 2].fillOpacity, 0.35);
    }
}

TEST(CanvasSnap, InteractionTraceLogsEveryThirtySamples)
{
    // The variable is read while the canvas is being built. It is unset right after, so that the
    // second canvas in this test runs without the trace.
    qputenv("VRO_TRACE_INTERACT", "1");
    CanvasDoc t;
    qunsetenv("VRO_TRACE_INTERACT");
    ASSERT_TRUE(t.view->owners().trace.enabled);
    t.view->snapEngine.enabled = true;
    for (int i = 0; i < 29; ++i)
        t.view->resolveSnap(QPointF(i, i), false);
    EXPECT_EQ(t.view->owners().trace.stat(InteractionTrace::Snap).count, 29);
    t.view->resolveSnap(QPointF(0, 0), false);
    // The 30th sample logs one line and starts over.
    EXPECT_EQ(t.view->owners().trace.stat(InteractionTrace::Snap).count, 0);
    EXPECT_EQ(t.view->owners().trace.stat(InteractionTrace::Snap).totalMs, 0.0);
    t.view->buildOverlay();
    // Each kind of sample has its own count, so building the overlay does not touch the one for
    // snapping.
    EXPECT_EQ(t.view->owners().trace.stat(InteractionTrace::Overlay).count, 1);

    CanvasDoc quiet;
    quiet.view->snapEngine.enabled = true;
    quiet.view->resolveSnap(QPointF(0, 0), false);
    EXPECT_EQ(quiet.view->owners().trace.stat(InteractionTrace::Snap).count, 0);
}

TEST(CanvasSnap, PointerMovesSetTheAnchorAxisFromTheActiveTool)
{
    struct Case
    {
        const char *name;
        // Builds a new tool per case and sets its state directly, so no clicks are needed to reach
        // the placing or pivot phase.
        std::function<std::unique_ptr<Tool>()> make;
        bool snapping;
        bool anchored;
        QPointF anchor;
    };
    const Case cases[] = {
        {"drawing tool placing",
         [] {
             auto tool = std::make_unique<DrawingTool>();
             tool->state = DrawingTool::Placing;
             tool->anchor = QPointF(40, 50);
             return tool;
         },
         true, true, {40, 50}},
        {"rotate tool with a pivot",
         [] {
             auto tool = std::make_unique<RotateTool>();
             tool->phase = RotateTool::PivotSet;
             tool->pivot = QPointF(-30, 70);
             return tool;
         },
         true, true, {-30, 70}},
        {"rotate tool without a pivot", [] { return std::make_unique<RotateTool>(); }, true, false, {}},
        {"rotate pivot with snapping off",
         [] {
             auto tool = std::make_unique<RotateTool>();
             tool->phase = RotateTool::PivotSet;
             tool->pivot = QPointF(-30, 70);
             return tool;
         },
         false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CanvasDoc t;
        t.view->snapEngine.enabled = c.snapping;
        std::unique_ptr<Tool> tool = c.make();
        t.view->setActiveTool(tool.get());
        // A plain hover with no button held: the anchor must be passed on before any drag starts.
        QMouseEvent move(QEvent::MouseMove, QPointF(120, 90), QPointF(t.view->mapToGlobal(QPoint(120, 90))),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(t.view.get(), &move);
        EXPECT_EQ(t.view->snapEngine.axisFromActive, c.anchored);
        if (c.anchored) {
            EXPECT_EQ(t.view->snapEngine.axisFrom, c.anchor);
            // The anchor is weighted like an end point of an object.
            EXPECT_EQ(t.view->snapEngine.axisFromWeight, t.view->snapEngine.endpointStrength);
        }
        // The tool is destroyed before the canvas, so the view must let go of it first.
        t.view->setActiveTool(nullptr);
    }
}
