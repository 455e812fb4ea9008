// The face tools' hover chrome in a shown 3D view over a real canvas: the
// push/pull tint and outline of a cap or a wall band, baked only when the
// hovered face changes, lifted off its face; a circle's wall is one band
// without end lines; the mirror tool's reflected selection, rebuilt only
// when its plane moves; leaving the view clears both.
#include "Shown3DView.h"

#include "scene/data/drawing/PolylineObject.h"
#include "tools/MirrorTool.h"
#include "tools/PushPullTool.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3D.h"

#include "tests/support/WaitUntil.h"
#include "tests/support/FrameSwaps.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <cstring>

using namespace VRO;
using VRO::test::CanvasDoc;

namespace {

struct Chrome : VRO::test::Shown3DView
{
    RectangleObject *box(const QRectF &r, double h)
    {
        RectangleObject *o = rect(r);
        o->setExtrudeHeight(h);
        test::processEvents();
        return o;
    }
    // Hover at a document point with the pick's normal in document axes,
    // from 1000 units out along that normal.
    void hover(const glm::dvec3 &at, const glm::dvec3 &normal)
    {
        const glm::dvec3 eye = at + 1000.0 * normal;
        view3d.faceHover(true, view3d.bakedFromDoc(at), QVector3D(float(normal.x), float(normal.z), float(normal.y)),
                         view3d.bakedFromDoc(eye), QVector3D(float(-normal.x), float(-normal.z), float(-normal.y)),
                         1.0);
    }
    void leave() { view3d.faceHover(false, {}, {}, {}, {}, 0); }

    // Document heights of a geometry's vertices.
    static std::vector<double> heights(const SceneGeometry3D *g)
    {
        std::vector<double> out;
        const QByteArray v = g->vertexData();
        for (qsizetype i = 0; i + SceneGeometry3D::kMeshStride <= v.size(); i += SceneGeometry3D::kMeshStride) {
            float y = 0;
            std::memcpy(&y, v.constData() + i + 4, sizeof y);
            out.push_back(y);
        }
        return out;
    }
    static int indexCount(const SceneGeometry3D *g) { return int(g->indexData().size() / 4); }
};

} // namespace

TEST(Canvas3DFaceChrome, PushPullChromeFollowsTheFaceUnderTheCursor)
{
    Chrome t;
    RectangleObject *b = t.box(QRectF(0, 0, 1000, 1000), 500);
    PushPullTool tool;
    t.view3d.setActiveTool(&tool);
    SceneGeometry3D *tint = t.view3d.gestures().face->highlight, *outline = t.view3d.gestures().face->outline;
    ASSERT_TRUE(tint && outline) << "the scene holds both chrome geometries";
    const double lift = t.view3d.gestures().face->chromeLift();
    EXPECT_GE(lift, 2.0);

    t.hover({500, 500, 500}, {0, 0, 1});
    EXPECT_EQ(t.view3d.gestures().face->hoverId, b->id());
    EXPECT_EQ(t.view3d.gestures().face->hoverKind, 1);
    ASSERT_TRUE(tint->hasData() && outline->hasData());
    for (double z : t.heights(outline))
        EXPECT_NEAR(z, 500 + lift, 1e-3) << "the top's ring sits the lift above the top";
    const int bakes = t.view3d.gestures().face->chromeBakes;
    t.hover({600, 400, 500}, {0, 0, 1});
    EXPECT_EQ(t.view3d.gestures().face->chromeBakes, bakes) << "moving across one face bakes nothing";

    t.hover({500, 500, 0}, {0, 0, -1});
    EXPECT_EQ(t.view3d.gestures().face->hoverKind, 2);
    for (double z : t.heights(outline))
        EXPECT_NEAR(z, -lift, 1e-3) << "the base's ring sits the lift below the base";

    t.hover({500, 0, 100}, {0, -1, 0});
    EXPECT_EQ(t.view3d.gestures().face->chromeBakes, bakes + 2);
    EXPECT_EQ(t.view3d.gestures().face->hoverKind, 2) << "a wall keeps the half it was hit in";
    EXPECT_NE(t.view3d.gestures().face->hoverRunKey, -1);
    EXPECT_EQ(t.indexCount(outline), 8) << "one edge's band: bottom, top and the two end lines";
    EXPECT_EQ(t.indexCount(tint), 6);

    t.leave();
    EXPECT_TRUE(t.view3d.gestures().face->hoverId.isNull());
    EXPECT_FALSE(tint->hasData() || outline->hasData());
}

TEST(Canvas3DFaceChrome, ARoundWallIsOneBandWithoutEndLines)
{
    Chrome t;
    // A closed polyline of 36 sides round (3000, 0): one smooth wall.
    auto ring = std::make_unique<PolylineObject>();
    std::vector<glm::dvec3> points;
    for (int k = 0; k < 36; ++k)
        points.push_back({500 * std::cos(k * M_PI / 18), 500 * std::sin(k * M_PI / 18), 0});
    ring->setPoints(points);
    ring->setClosed(true);
    ring->setLocation({3000, 0, 0});
    ring->setExtrudeHeight(400);
    t.add(std::move(ring));
    test::processEvents();
    PushPullTool tool;
    t.view3d.setActiveTool(&tool);
    // The middles of two sides, a quarter turn apart, seen square on.
    const auto side = [](int k) {
        const double a = (k + 0.5) * M_PI / 18, r = 500 * std::cos(M_PI / 36);
        return std::pair{glm::dvec3(3000 + r * std::cos(a), r * std::sin(a), 100), glm::dvec3(std::cos(a), std::sin(a), 0)};
    };
    const auto [at0, n0] = side(27);
    t.hover(at0, n0);
    const int runKey = t.view3d.gestures().face->hoverRunKey;
    ASSERT_NE(runKey, -1) << "the wall is hit";
    const int bakes = t.view3d.gestures().face->chromeBakes;
    const int indices = t.indexCount(t.view3d.gestures().face->outline);
    const auto [at1, n1] = side(0);
    t.hover(at1, n1);
    EXPECT_EQ(t.view3d.gestures().face->hoverRunKey, runKey);
    EXPECT_EQ(t.view3d.gestures().face->chromeBakes, bakes) << "around the wall the chrome stays";
    EXPECT_EQ(indices, 36 * 4) << "bottom and top segments of every side, no end lines";
}

TEST(Canvas3DFaceChrome, MirrorPreviewReflectsTheSelectionAcrossThePlane)
{
    Chrome t;
    RectangleObject *a = t.box(QRectF(0, 0, 100, 100), 50);
    t.box(QRectF(2000, 0, 1000, 1000), 500);
    t.view->setSelectedObjects({a});
    MirrorTool tool;
    t.view3d.setActiveTool(&tool);
    SceneGeometry3D *outline = t.view3d.gestures().face->outline;
    // The wall x = 2000 of the other box, seen from -x.
    t.hover({2000, 500, 100}, {-1, 0, 0});
    ASSERT_TRUE(outline->hasData());
    EXPECT_FALSE(t.view3d.gestures().face->highlight->hasData());
    const int uploads = outline->uploadCount();
    t.hover({2000.5, 300, 200}, {-1, 0, 0});
    EXPECT_EQ(outline->uploadCount(), uploads) << "the same plane within one unit";
    t.hover({2000, 500, 100}, {0, -1, 0});
    EXPECT_GT(outline->uploadCount(), uploads) << "a turned plane";
    // The reflection of a's corner (0, 0) across x = 2000 is (4000, 0).
    const QByteArray v = outline->vertexData();
    bool found = false;
    for (qsizetype i = 0; i + 40 <= v.size(); i += 40) {
        float p[3];
        std::memcpy(p, v.constData() + i, sizeof p);
        const glm::dvec3 doc = t.view3d.docFromBakedPoint(QVector3D(p[0], p[1], p[2]));
        found = found || glm::length(doc - glm::dvec3(0, 1000, 0)) < 1e-2;
    }
    EXPECT_TRUE(found) << "across y = 500 the corner (0, 0) lands at (0, 1000)";
    t.leave();
    EXPECT_FALSE(outline->hasData());
}

namespace {

// Counts the pointer moves the scene's window is sent.
struct MoveCounter : QObject
{
    int moves = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        moves += event->type() == QEvent::MouseMove;
        return false;
    }
};

} // namespace

// Hover handed on from an overlay by its global position goes through the
// scene's hover feed, not as a pointer move to its window; a hidden view,
// or a point off the view, takes none.
TEST(Canvas3DFaceChrome, ForwardedHoverFeedsTheFaceChromeWithoutAPointerMove)
{
    Chrome t;
    RectangleObject *b = t.box(QRectF(0, 0, 1000, 1000), 500);
    PushPullTool tool;
    t.view3d.setActiveTool(&tool);
    QQuickView *quick = t.view3d.quickWindow();
    QQuickItem *root = quick->rootObject();
    ASSERT_TRUE(test::waitUntil([&] { return root->height() >= 150; }));
    t.view3d.applyDocCamera(0, -89.99, 6000, {500, 500, 0}, true);
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(root->property("dist").toDouble() - 6000) < 1e-6; }));
    MoveCounter counter;
    quick->installEventFilter(&counter);
    const QPoint centre = quick->mapToGlobal(QPoint(int(root->width() / 2), int(root->height() / 2)));

    const struct
    {
        const char *what;
        bool shown;
        QPoint at;
        bool chrome;
    } cases[] = {
        {"a hidden view", false, centre, false},
        {"off the view", true, centre + QPoint(int(root->width()), 0), false},
        {"over the box's top", true, centre, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        t.view3d.setVisible(c.shown);
        if (c.shown) {
            // The scene's pick needs the box drawn.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.view3d));
            t.view3d.forceRebuildNow();
            ASSERT_TRUE(test::waitForFrames(quick));
        }
        t.leave();
        t.view3d.forwardHoverFromGlobal(c.at);
        EXPECT_EQ(t.view3d.gestures().face->hoverId == b->id(), c.chrome);
        if (c.chrome) {
            EXPECT_EQ(t.view3d.gestures().face->hoverKind, 1);
        }
    }
    EXPECT_EQ(counter.moves, 0) << "no pointer move was made up";
    quick->removeEventFilter(&counter);
}
