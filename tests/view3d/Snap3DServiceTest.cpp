// 3D snapping on its own, over a plain renderer's records and a snap
// engine: what it refuses without a canvas or an engine, and that it reads
// the gesture's lock, the acquired points and the draw plane as they stand.
#include "render2d/Scene2DRenderer.h"
#include "tools/SnapEngine.h"
#include "view3d/GestureSession.h"
#include "view3d/Snap3DService.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <cmath>
#include <functional>
#include <unordered_set>
#include <vector>

using namespace VRO;

namespace {

// The canvas side of the service, with two switches: turned off, each makes its getter return null
// while the records and the engine stay in place.
struct Source : SnapSource
{
    Scene2DRenderer records;
    SnapEngine engine;
    bool canvas = true;
    bool hasEngine = true;

    Source() { engine.enabled = true; }
    // The getter is const but hands out a renderer that may be changed, hence the cast. The Source
    // objects here are not const themselves, so writing through the pointer is allowed.
    Scene2DRenderer *renderer() const override { return canvas ? const_cast<Scene2DRenderer *>(&records) : nullptr; }
    Document *document() const override { return nullptr; }
    const SnapEngine *snapEngine() const override { return hasEngine ? &engine : nullptr; }

    // Adds a square outline on the ground as a record under a fresh id, and returns the id so that
    // a test can leave the square out of a query. Its corners are (x, y) and (x + side, y + side).
    UniqueId square(double x, double y, double side)
    {
        const UniqueId id;
        Renderable2D *r = records.renderable(id, true);
        QPainterPath p;
        p.addRect(QRectF(x, y, side, side));
        r->setWorldPath(p);
        records.touch(id);
        return id;
    }
};

// snap is built from references to the members above it, so it has to stay the last one declared.
// A test then changes the gesture, the acquired points or the plane directly, and the next call
// sees it.
struct Rig
{
    Source source;
    GestureSession gesture;
    QList<AcquiredPoint3D> acquired;
    DrawPlane3D plane;
    Snap3DService snap{source, gesture, acquired, plane};

    // Looks straight down from 10000 up, at one unit a pixel, so distances in units on the ground
    // read as pixels.
    Snap3DResult down(double x, double y) const
    {
        const glm::dvec3 cursor(x, y, 0);
        return snap.query({x, y, 10000}, {0, 0, -1}, 1.0, &cursor, nullptr, nullptr);
    }
};

TEST(Snap3DService, NoCanvasNoEngineOrNoPixelSnapsNothing)
{
    Rig r;
    r.source.square(0, 0, 1000);
    // The pointer is at (3, 2) and the corner at (0, 0), about 3.6 pixels apart.
    ASSERT_TRUE(r.down(3, 2).snapped) << "the corner, within 12 pixels";
    EXPECT_EQ(r.down(3, 2).point, glm::dvec3(0, 0, 0));
    const struct
    {
        const char *what;
        std::function<void(Rig &)> spoil;
    } cases[] = {
        {"no canvas", [](Rig &rig) { rig.source.canvas = false; }},
        {"no engine", [](Rig &rig) { rig.source.hasEngine = false; }},
        {"snapping off", [](Rig &rig) { rig.source.engine.enabled = false; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh rig for each row, so that what one row spoils does not carry over to the next.
        Rig rig;
        rig.source.square(0, 0, 1000);
        c.spoil(rig);
        EXPECT_FALSE(rig.down(3, 2).snapped);
        rig.snap.buildDragCandidates({0, 0, 0}, {1, 0, 0}, nullptr, UniqueId::createNull());
        EXPECT_TRUE(rig.gesture.snapCandidates.empty());
        // Both start out at values a refusal should not leave standing: snapped has to be written
        // false by the call and not merely left alone.
        bool snapped = true;
        int axis = 0;
        rig.snap.snapOnFacePlane({0, 0}, 1.0, snapped, axis, nullptr, nullptr);
        EXPECT_FALSE(snapped);
    }
    const glm::dvec3 cursor(3, 2, 0);
    EXPECT_FALSE(r.snap.query({3, 2, 10000}, {0, 0, -1}, 0.0, &cursor, nullptr, nullptr).snapped) << "no pixel size";
    // The eye is below the ground and looks further down, so the square lies behind it.
    EXPECT_FALSE(r.snap.query({3, 2, -10000}, {0, 0, -1}, 1.0, &cursor, nullptr, nullptr).snapped)
        << "behind the eye";
}

TEST(Snap3DService, ReadsTheLockAndTheAcquiredPointsAsTheyStand)
{
    Rig r;
    // No square is added here, so the acquired point is the only thing that can be snapped to.
    r.acquired.append({{5000, 5000, 0}, 100, UniqueId::createNull()});
    // A ray 3 units off the acquired point's x line, far from the point.
    const glm::dvec3 cursor(8000, 5003, 0);
    // The ray meets the ground 3000 along x from the point but only 3 off in y, so the point
    // itself is out of reach and its x line is within it. Each call asks anew, so the changes
    // below need no other notice to the service.
    const auto ask = [&] { return r.snap.query({8000, 5003, 10000}, {0, 0, -1}, 1.0, &cursor, nullptr, nullptr); };
    Snap3DResult got = ask();
    ASSERT_TRUE(got.snapped);
    EXPECT_EQ(got.kind, Snap3DKind::AxisExtension);
    EXPECT_EQ(got.axis, 0);
    // Axes count from 0 for x; -1 is no lock.
    r.gesture.axisLock = 1;
    EXPECT_FALSE(ask().snapped) << "locked to y, the x line is not offered";
    r.gesture.axisLock = -1;
    r.acquired.clear();
    EXPECT_FALSE(ask().snapped) << "the point is gone";
}

TEST(Snap3DService, ADragSnapsAlongItsLineToWhatDoesNotMove)
{
    Rig r;
    const UniqueId still = r.source.square(3000, 0, 1000);
    const UniqueId moving = r.source.square(6000, 0, 1000);
    const std::unordered_set<UniqueId> movingIds{moving};
    // The still square spans x from 3000 to 4000 and the moving one from 6000 to 7000, so 4500
    // parts their points. Leaving objects out goes two ways: by the set here, by the single id in
    // the second build below.
    r.snap.buildDragCandidates({0, 0, 0}, {1, 0, 0}, &movingIds, UniqueId::createNull());
    EXPECT_EQ(r.gesture.dragDirection, glm::dvec3(1, 0, 0));
    ASSERT_FALSE(r.gesture.snapCandidates.empty());
    for (const DragSnapCandidate &c : r.gesture.snapCandidates)
        EXPECT_LT(c.point.x, 4500.0) << "nothing of the moving square";
    bool snapped = false;
    // The drag has gone 3005 along the line and the square's near side is at 3000, 5 pixels back,
    // so the delta is pulled to 3000. At 3020 the gap is 20 pixels; the delta comes back as given
    // and the hit in the gesture is cleared.
    EXPECT_DOUBLE_EQ(r.snap.snapDragDelta(3005.0, 1.0, &snapped), 3000.0);
    EXPECT_TRUE(snapped);
    EXPECT_TRUE(r.gesture.snapHit);
    EXPECT_EQ(r.gesture.snapAxisPoint, glm::dvec3(3000, 0, 0));
    EXPECT_DOUBLE_EQ(r.snap.snapDragDelta(3020.0, 1.0, &snapped), 3020.0) << "20 pixels off";
    EXPECT_FALSE(snapped);
    EXPECT_FALSE(r.gesture.snapHit);
    // A new build replaces the candidates of the one before: had the still square's points stayed,
    // they would fail the check below.
    r.snap.buildDragCandidates({0, 0, 0}, {1, 0, 0}, nullptr, still);
    for (const DragSnapCandidate &c : r.gesture.snapCandidates)
        EXPECT_GT(c.point.x, 4500.0) << "nothing of the dragged square";
}

TEST(Snap3DService, AFreeMoveIsHeldToTheAxisThroughItsStartNearThePointer)
{
    Rig r;
    const glm::dvec3 start(1000, 1000, 0);
    const glm::dvec3 delta(500, 7, 0);
    // Straight down 5 units off the x axis through the start.
    const glm::dvec3 held = r.snap.snapMoveToAxis(start, delta, {1500, 1005, 10000}, {0, 0, -1}, 1.0);
    // The move is 500 along x with 7 of drift in y; held to the x axis the drift goes and the 500
    // stays.
    EXPECT_NEAR(held.x, 500.0, 1e-9);
    EXPECT_NEAR(held.y, 0.0, 1e-9);
    EXPECT_EQ(r.gesture.moveAxisSnap, 0);
    EXPECT_EQ(r.gesture.moveAxisSnapOrigin, start);
    const glm::dvec3 free = r.snap.snapMoveToAxis(start, delta, {1500, 1300, 10000}, {0, 0, -1}, 1.0);
    EXPECT_EQ(free, delta) << "300 pixels off every axis";
    // The miss also takes back the axis noted by the snap before, so no stale guide is left in the
    // gesture.
    EXPECT_EQ(r.gesture.moveAxisSnap, -1);
}

TEST(Snap3DService, AFacePlaneKeepsTheSegmentsLyingInIt)
{
    Rig r;
    r.source.square(0, 0, 1000);
    r.snap.buildFacePlaneCache();
    EXPECT_TRUE(r.snap.facePlaneCache().empty()) << "the ground plane keeps none";
    // The plane x = 0, upright; its coordinates are y and z.
    r.plane = DrawPlane3D{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, false};
    r.snap.buildFacePlaneCache();
    // Of the four sides, the one from (0, 0, 0) to (0, 1000, 0) lies in the plane; the side at x =
    // 1000 is off it and the other two only touch it at an end.
    ASSERT_EQ(r.snap.facePlaneCache().size(), 1u) << "the square's side along x = 0";
    bool snapped = false;
    int axis = 0;
    // (996, 3) is 4 and 3 away from the segment's end at (1000, 0), so 5 pixels off.
    const QPointF at = r.snap.snapOnFacePlane({996, 3}, 1.0, snapped, axis, nullptr, nullptr);
    EXPECT_TRUE(snapped);
    EXPECT_EQ(at, QPointF(1000, 0));
    // Without a canvas the build still empties the cache, so the segment found before does not
    // linger.
    r.source.canvas = false;
    r.snap.buildFacePlaneCache();
    EXPECT_TRUE(r.snap.facePlaneCache().empty());
}

} // namespace
