// Acquired points of 3D drawing: the dwell, at most two points oldest
// first, no duplicates, and dropping the points of an object that changes.
#include "render2d/Scene2DRenderer.h"
#include "view3d/DrawInPlane3D.h"
#include "view3d/Viewport3D.h"

#include "tests/support/WaitUntil.h"
#include "tests/tools/ToolTestSupport.h"

#include <QElapsedTimer>
#include <QPainterPath>
#include <QSignalSpy>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Points are armed on a viewport with a pixel, a place and a source object, and the tests read
// back which of them it keeps. Most tests end the dwell by calling the timeout themselves; one
// waits for the real timer. Edits made through setUpStep reach the viewport by way of the
// document, and it drops the points whose source changed. The type here supplies the scene's
// records, made by hand for the objects a test edits.
struct Source : QObject
{
    Scene2DRenderer renderer;

    void add(const UniqueId &id)
    {
        Renderable2D *r = renderer.renderable(id, true);
        QPainterPath p;
        p.addRect(0, 0, 10, 10);
        r->setWorldPath(p);
        renderer.touch(id);
    }
};

class Viewport3DAcquireTest : public ToolTestBase
{
protected:
    void SetUp() override
    {
        view.setDocument(&doc);
        view.setSceneSource(&source);
    }
    // Arms and lets the dwell end at once.
    void acquire(const glm::dvec3 &p, const UniqueId &source = UniqueId::createNull())
    {
        // The pixel is taken from the point's own x and y, so points that differ there are also
        // armed at different pixels.
        view.armAcquire3D(QPoint(int(p.x), int(p.y)), p, 100, source);
        view.onAcquire3DTimeout();
    }
    std::vector<glm::dvec3> points()
    {
        std::vector<glm::dvec3> out;
        for (const AcquiredPoint3D &q : view.gestures().acquire.points())
            out.push_back(q.position);
        return out;
    }

    // Declared before the view, so it is destroyed after it and the view never outlives its scene
    // source.
    Source source;
    Viewport3D view;
};

} // namespace

TEST_F(Viewport3DAcquireTest, AtMostTwoOldestFirstAndNoPointTwice)
{
    QSignalSpy redraws(view.gestures().draw.get(), &DrawInPlane3D::previewChanged);
    acquire({1, 0, 0});
    acquire({2, 0, 0});
    acquire({1, 0, 0});
    EXPECT_EQ(points(), (std::vector<glm::dvec3>{{1, 0, 0}, {2, 0, 0}})) << "resting again adds nothing";
    acquire({3, 0, 0});
    EXPECT_EQ(points(), (std::vector<glm::dvec3>{{2, 0, 0}, {3, 0, 0}})) << "the oldest goes";
    // One redraw each for the points at 1, 2 and 3; the repeated 1 changes nothing and asks for
    // none.
    EXPECT_EQ(redraws.count(), 3);
    view.onAcquire3DTimeout();
    EXPECT_EQ(view.gestures().acquire.points().size(), 2) << "a timeout with nothing armed acquires nothing";

    view.armAcquire3D({0, 0}, {9, 9, 9}, 1, UniqueId());
    view.clearAcquired3D();
    EXPECT_TRUE(view.gestures().acquire.points().isEmpty());
    EXPECT_FALSE(view.gestures().acquire.armed());
    view.onAcquire3DTimeout();
    EXPECT_TRUE(view.gestures().acquire.points().isEmpty()) << "a cleared dwell never acquires";
}

TEST_F(Viewport3DAcquireTest, RestingFor450MsAcquiresAndMovingFourPixelsStartsAgain)
{
    QElapsedTimer clock;
    clock.start();
    view.armAcquire3D({100, 100}, {5, 5, 0}, 100, UniqueId());
    ASSERT_TRUE(test::waitUntil([&] { return !view.gestures().acquire.points().isEmpty(); }, 5000));
    // Five per cent early would be 427.5 ms, so 420 leaves a little room.
    EXPECT_GE(clock.elapsed(), 420) << "a dwell of 450 ms (coarse timers may fire 5 % early)";

    clock.restart();
    view.armAcquire3D({200, 200}, {6, 6, 0}, 100, UniqueId());
    // Stops well inside the 450 ms. If the move below did not restart the dwell, the point would
    // come about 250 ms after it and fail the 420 ms check.
    ASSERT_TRUE(test::waitUntil([&] { return clock.elapsed() >= 200; }, 5000));
    ASSERT_EQ(view.gestures().acquire.points().size(), 1) << "still resting";
    // The same point, four pixels on: the dwell starts again.
    QElapsedTimer again;
    // Started before the arming, so the measured time can't come out shorter than the dwell
    // itself.
    again.start();
    view.armAcquire3D({204, 200}, {6, 6, 0}, 100, UniqueId());
    ASSERT_TRUE(test::waitUntil([&] { return view.gestures().acquire.points().size() == 2; }, 5000));
    EXPECT_GE(again.elapsed(), 420) << "450 ms from the move, not from the first rest";
}

TEST_F(Viewport3DAcquireTest, AChangeOfTheSourceObjectDropsItsPoints)
{
    RectangleObject *a = nullptr, *b = nullptr;
    setUpStep([&] {
        a = rect({0, 0, 0});
        b = rect({500, 0, 0});
    });
    source.add(a->id());
    source.add(b->id());
    acquire({0, 0, 0}, a->id());
    acquire({100, 0, 0}, a->id());
    // Listens only after both points are in, so the single redraw expected below is that of the
    // drop, one for the two points together.
    QSignalSpy redraws(view.gestures().draw.get(), &DrawInPlane3D::previewChanged);
    setUpStep([&] { b->setLocation({600, 0, 0}); });
    EXPECT_EQ(view.gestures().acquire.points().size(), 2) << "an unrelated edit keeps them";
    setUpStep([&] { a->setLocation({10, 0, 0}); });
    EXPECT_TRUE(view.gestures().acquire.points().isEmpty()) << "both points of the changed object go";
    EXPECT_EQ(redraws.count(), 1);
    acquire({0, 0, 0}, b->id());
    // A point without a source belongs to no object, so the edit of b takes b's point and leaves
    // this one.
    acquire({1, 0, 0}, UniqueId::createNull());
    setUpStep([&] { b->setLocation({700, 0, 0}); });
    ASSERT_EQ(view.gestures().acquire.points().size(), 1);
    EXPECT_TRUE(view.gestures().acquire.points().first().source.isNull());
}
