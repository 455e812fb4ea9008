// Drawing tools in a shown 3D view, driven through the scene's calls with
// rays: which plane a press latches, what an inserted shape becomes on an
// upright plane, a first click snapped to a raised corner lifting the
// plane, the wheel, and the chrome the preview builds from the draw state.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tools/DraftingTools.h"
#include "tools/SnapEngine.h"
#include "view3d/DrawInPlane3D.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3D.h"

#include "tests/support/WaitUntil.h"
#include "tests/support/WorkingPlaneGuard.h"
#include "tests/view3d/ShownView.h"

#include <gtest/gtest.h>

#include <QPainterPath>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <glm/geometric.hpp>

#include <cmath>

using namespace VRO;

namespace {

// The design canvas as the view uses it: records, snap engine, hit test.
struct Source : QObject
{
    Scene2DRenderer renderer;
    SnapEngine snapEngine;
    // What hitTest returns for whatever point it is asked about. Null stands for nothing under the
    // cursor; a test puts an object's id here to have it found.
    UniqueId hitId = UniqueId::createNull();
    UniqueId hitTest(const QPointF &) const { return hitId; }

    // Gives the renderer a flat record of an object: its plan outline in world coordinates, under
    // the object's own id. The record carries no height, so a test that needs a raised corner has
    // to set that on the document object as well, as the deck below does.
    void add(const UniqueId &id, const QRectF &plan)
    {
        Renderable2D *r = renderer.renderable(id, true);
        QPainterPath path;
        path.addRect(plan);
        r->setWorldPath(path);
        renderer.touch(id);
    }
};

class Viewport3DDrawGpuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper only returns from that helper. The wrapper makes SetUp
        // stop here too, so that the lines below do not run on a view that never came up.
        ASSERT_NO_FATAL_FAILURE(VRO::test::showView(view, &doc, &source));
        ASSERT_NE(view.gestures().guides.geometry(), nullptr);
        view.setActiveTool(&tool);
        // Start from a disabled XY working plane, so that a test that says nothing about it draws
        // on the ground. Tests that need another plane set it after this.
        keep.env->setWorkingPlaneEnabled(false);
        keep.env->setWorkingPlaneAxis(Environment3D::XY);
    }
    void TearDown() override { view.setActiveTool(nullptr); }

    // Document rays; the scene hands them over baked.
    void press(const glm::dvec3 &o, const glm::dvec3 &d, double wpp = 1.0)
    {
        // Points go through the view's own conversion, directions through the plain axis swap
        // below. The wpp argument is world units per pixel: with 10, a point 80 units off the ray
        // is 8 pixels away.
        view.drawPress(false, {}, {}, view.bakedFromDoc(o), baked(d), 0, wpp, 100, 100);
    }
    void release(const glm::dvec3 &o, const glm::dvec3 &d, double wpp = 1.0)
    {
        view.drawRelease(false, {}, view.bakedFromDoc(o), baked(d), 0, wpp, 100, 100);
    }
    // Press and release share one ray, so this is a click without any drag in between. It uses the
    // default of one unit per pixel.
    void clickAt(const glm::dvec3 &o, const glm::dvec3 &d)
    {
        press(o, d);
        release(o, d);
    }
    // Document space has z up, the scene has y up, so y and z change places: straight down, (0, 0,
    // -1), becomes (0, -1, 0). This holds for directions only.
    static QVector3D baked(const glm::dvec3 &d) { return QVector3D(float(d.x), float(d.z), float(d.y)); }
    // Corners are stored in the object's own frame. Once a shape has been turned onto an upright
    // plane they say nothing about the world until the object's matrix is applied.
    static glm::dvec3 worldOf(const SceneObject *object, const glm::dvec3 &local)
    {
        return glm::dvec3(object->worldMatrix() * glm::dvec4(local, 1.0));
    }
    // The preview's extent in document space.
    QRectF previewPlanBounds()
    {
        // The bounds are in scene space and are taken back corner by corner. The smaller corner
        // there need not stay the smaller one in the document, hence normalized(). Height is
        // dropped, so a line running along z has no extent here and has to be checked by its
        // segment count.
        const QVector3D lo = view.gestures().guides.geometry()->boundsMin(), hi = view.gestures().guides.geometry()->boundsMax();
        const glm::dvec3 a = view.docFromBakedPoint(lo), b = view.docFromBakedPoint(hi);
        return QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)).normalized();
    }

    // Members are destroyed in reverse order: the view goes first, while the tool, source and
    // document it was given still exist, and the working plane guard goes last.
    test::WorkingPlaneGuard keep;
    Document doc;
    Source source;
    RectangleTool tool;
    Viewport3D view;
};

} // namespace

TEST_F(Viewport3DDrawGpuTest, ThePlaneComesFromTheHitTheObjectOrTheWorkingPlane)
{
    // A quarter turn about x carries the object's up axis from (0, 0, 1) to (0, -1, 0), the normal
    // expected in the case where the pick has none of its own.
    auto *tilted = doc.addObject<RectangleObject>();
    tilted->setRotation({M_PI / 2, 0, 0});
    QQuickItem *root = view.quickWindow()->rootObject();
    const auto bakedDir = [](const glm::dvec3 &d) { return baked(d); };
    const struct
    {
        const char *name;
        // When hit is false the resolver is still passed the point (10, 20, 30). Those cases
        // expect the origin (0, 0, 0), which shows that the point is ignored without a hit.
        bool hit;
        glm::dvec3 normal;
        bool hitTestFindsTilted;
        Environment3D::WorkPlane axis;
        // The camera's yaw in degrees. For the upright working planes it decides which way u and
        // the normal face, so that u runs to the right on screen: from the front of XZ it is +x,
        // from behind it is -x. The cases with a hit leave it at 45, where it must not matter.
        double yaw;
        glm::dvec3 origin, u, n;
        bool ground;
    } cases[] = {
        {"a face across x takes plane x from z", true, {1, 0, 0}, false, Environment3D::XY, 45, {10, 20, 30},
         {0, 0, 1}, {1, 0, 0}, false},
        {"a top face is no ground", true, {0, 0, 1}, false, Environment3D::XY, 45, {10, 20, 30}, {1, 0, 0},
         {0, 0, 1}, false},
        {"no pick normal: the object's up axis", true, {0, 0, 0}, true, Environment3D::XY, 45, {10, 20, 30},
         {1, 0, 0}, {0, -1, 0}, false},
        {"over nothing: the ground", false, {0, 0, 0}, false, Environment3D::XY, 45, {0, 0, 0}, {1, 0, 0},
         {0, 0, 1}, true},
        {"XZ seen from behind", false, {0, 0, 0}, false, Environment3D::XZ, 180, {0, 0, 0}, {-1, 0, 0},
         {0, 1, 0}, false},
        {"XZ from the front", false, {0, 0, 0}, false, Environment3D::XZ, 0, {0, 0, 0}, {1, 0, 0}, {0, -1, 0},
         false},
        {"YZ from the right", false, {0, 0, 0}, false, Environment3D::YZ, 90, {0, 0, 0}, {0, -1, 0}, {-1, 0, 0},
         false},
        {"YZ from the left", false, {0, 0, 0}, false, Environment3D::YZ, -90, {0, 0, 0}, {0, 1, 0}, {1, 0, 0},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        keep.env->setWorkingPlaneAxis(c.axis);
        root->setProperty("yaw", c.yaw);
        // Only the case with a zero pick normal lets the hit test find the tilted object. The real
        // normals have to be enough without it.
        source.hitId = c.hitTestFindsTilted ? tilted->id() : UniqueId::createNull();
        const DrawPlane3D plane =
            view.resolveDrawPlaneFor(c.hit, view.bakedFromDoc(10, 20, 30), bakedDir(c.normal));
        EXPECT_LT(glm::length(plane.origin - c.origin), 1e-4);
        EXPECT_LT(glm::length(plane.uAxis - c.u), 1e-6)
            << plane.uAxis.x << " " << plane.uAxis.y << " " << plane.uAxis.z;
        EXPECT_LT(glm::length(plane.normal - c.n), 1e-6)
            << plane.normal.x << " " << plane.normal.y << " " << plane.normal.z;
        // For XZ from the front this is (1, 0, 0) × (0, 0, 1) = (0, -1, 0). In all four upright
        // working plane cases the rule makes v point up, (0, 0, 1), whichever side is seen.
        // Swapping y and z mirrors space, so axes left in scene space would fail here.
        EXPECT_LT(glm::length(glm::cross(plane.uAxis, plane.vAxis) - plane.normal), 1e-9) << "right-handed";
        EXPECT_EQ(plane.isGround, c.ground);
    }
}

TEST_F(Viewport3DDrawGpuTest, AShapeDrawnOnAnUprightPlaneStandsInItInTheToolsOneStep)
{
    keep.env->setWorkingPlaneAxis(Environment3D::XZ);
    keep.env->setWorkingPlaneEnabled(true);
    // On the XZ plane the height is measured along y, so the plane is y = 300, and rays from y =
    // -5000 running along +y cross it keeping their x and z.
    keep.env->setWorkingPlaneHeight(300);
    view.quickWindow()->rootObject()->setProperty("yaw", 0.0);
    QSignalSpy inserted(&tool, &Tool::objectInserted);
    const glm::dvec3 along(0, 1, 0);
    clickAt({200, -5000, 100}, along);
    ASSERT_TRUE(view.gestures().draw->planeLatched);
    // The second press alone finishes the rectangle; no release is needed. The two rays meet the
    // plane at (200, 300, 100) and (800, 300, 900).
    press({800, -5000, 900}, along);
    ASSERT_EQ(inserted.count(), 1);
    auto *rect = qobject_cast<RectangleObject *>(inserted.first().first().value<DocumentObject *>());
    ASSERT_NE(rect, nullptr);
    const glm::dvec3 a = worldOf(rect, rect->corner1()), b = worldOf(rect, rect->corner2());
    EXPECT_NEAR(a.y, 300, 1e-6);
    EXPECT_NEAR(b.y, 300, 1e-6);
    // The tool may store the corners in either order, so the smaller and larger values are
    // compared instead of corner1 with the first click.
    EXPECT_NEAR(std::min(a.x, b.x), 200, 1e-6);
    EXPECT_NEAR(std::max(a.x, b.x), 800, 1e-6);
    EXPECT_NEAR(std::min(a.z, b.z), 100, 1e-6);
    EXPECT_NEAR(std::max(a.z, b.z), 900, 1e-6);
    // Standing the shape up changes the object after the tool has made it. That change has to
    // share the tool's undo step, or one undo would leave the rectangle lying flat.
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Draw Rectangle")});
    // The finished shape lets go of the plane, so the next first click can pick a new one.
    EXPECT_FALSE(view.gestures().draw->planeLatched);
}

TEST_F(Viewport3DDrawGpuTest, AFirstClickSnappedToARaisedCornerLiftsThePlaneThere)
{
    source.snapEngine.enabled = true;
    auto *deck = doc.addObject<RectangleObject>();
    deck->setCorner1({0, 0, 0});
    deck->setCorner2({1000, 1000, 0});
    // The base at 1500 and the extrusion of 500 put the top at 2000, the height the plane must
    // rise to.
    deck->setLocation({0, 0, 1500});
    deck->setExtrudeHeight(500);
    source.add(deck->id(), QRectF(0, 0, 1000, 1000));
    // Setting up the deck may leave steps of its own, so the end of the test compares against this
    // list and not against an empty one.
    const QStringList before = doc.undoStackNames();
    QSignalSpy inserted(&tool, &Tool::objectInserted);

    // Steeply down past the top corner (1000, 1000, 2000), 8 pixels of 10
    // units off it and outside the deck, to the ground beyond.
    const double wpp = 10;
    const glm::dvec3 d = glm::normalize(glm::dvec3(-0.05, 0, -1));
    // The ray passes (1000, 1080, 2000), 80 units in y from the corner. Going on down 2000 units
    // it drifts 0.05 × 2000 = 100 in x and meets the ground at (900, 1080), clear of the deck's
    // plan, which ends at y = 1000. Nothing but the snap can therefore raise the plane.
    const glm::dvec3 o = glm::dvec3(1000, 1080, 2000) - 5000.0 * d;
    press(o, d, wpp);
    release(o, d, wpp);
    ASSERT_TRUE(view.gestures().draw->planeLatched);
    // A lifted ground plane still counts as ground; only its origin has moved.
    EXPECT_TRUE(view.drawPlane.isGround);
    EXPECT_NEAR(view.drawPlane.origin.z, 2000, 1e-6) << "the plane went up to the corner";
    EXPECT_FALSE(view.gestures().draw->offPlaneSnap.set) << "the corner is on the plane now";
    // Straight down onto the lifted plane at (1600, 1800, 2000). The rectangle then spans from the
    // snapped corner (1000, 1000), not from the (1000, 1080) the first ray passed through.
    press({1600, 1800, 9000}, {0, 0, -1}, wpp);
    ASSERT_EQ(inserted.count(), 1);
    auto *rect = qobject_cast<RectangleObject *>(inserted.first().first().value<DocumentObject *>());
    ASSERT_NE(rect, nullptr);
    const glm::dvec3 a = worldOf(rect, rect->corner1()), b = worldOf(rect, rect->corner2());
    EXPECT_NEAR(std::min(a.x, b.x), 1000, 1e-6) << "from the corner";
    EXPECT_NEAR(std::min(a.y, b.y), 1000, 1e-6);
    EXPECT_NEAR(a.z, 2000, 1e-6);
    EXPECT_NEAR(b.z, 2000, 1e-6);
    EXPECT_EQ(doc.undoStackNames(), before + QStringList{QStringLiteral("Draw Rectangle")}) << "one step";
}

TEST_F(Viewport3DDrawGpuTest, TheWheelGoesToTheToolOnlyWhenItTakesIt)
{
    EXPECT_FALSE(view.toolWheel(0, 0, 0)) << "no turn is not consumed";
    EXPECT_FALSE(view.toolWheel(120, 0, 0)) << "the rectangle tool takes no wheel";
    // Without a tool the call must still return false rather than reach for one.
    view.setActiveTool(nullptr);
    EXPECT_FALSE(view.toolWheel(120, 0, 0));
}

TEST_F(Viewport3DDrawGpuTest, TheChromeIsBuiltFromTheDrawStateAndKeepsItsPixelSize)
{
    SceneGeometry3D *geometry = view.gestures().guides.geometry();
    // The default plane lies on the ground at the origin with u along x and v along y, so local
    // points read directly as document x and y. With one pixel per unit, pixel sizes read as units
    // too.
    view.drawPlane = DrawPlane3D();
    view.gestures().draw->rayDir = {0, 0, -1};
    view.gestures().draw->pxPerUnit = 1.0;
    view.gestures().draw->hoverShown = true;

    // The snap cross: 7 pixels either side of the point.
    view.gestures().draw->localPoint = QPointF(500, 400);
    view.gestures().draw->snapShown = true;
    view.updateDrawPreview();
    ASSERT_TRUE(geometry->hasData());
    EXPECT_EQ(view.gestures().guides.segments(), 2);
    QRectF box = previewPlanBounds();
    EXPECT_NEAR(box.width(), 14, 1e-3);
    EXPECT_NEAR(box.center().x(), 500, 1e-3);
    // Zoomed in twice: the same world point, half the world size.
    view.refreshDrawChromeForCamera(baked({0, 0, -1}), 2.0);
    box = previewPlanBounds();
    EXPECT_NEAR(box.width(), 7, 1e-3);
    EXPECT_NEAR(box.center().x(), 500, 1e-3);
    EXPECT_NEAR(box.center().y(), 400, 1e-3);
    // The numbers below count on one pixel per unit again.
    view.gestures().draw->pxPerUnit = 1.0;

    // A 2D guide with the cursor 100 pixels along it: 2 × (130 + 60) long.
    view.gestures().draw->snapShown = false;
    view.gestures().draw->localPoint = QPointF(100, 0);
    // Axis 0 through the origin. The half length is 1.3 times the cursor's distance plus 60
    // pixels, 130 + 60 = 190, so the line always reaches past the cursor; it is one solid segment.
    view.gestures().draw->axisGuide2D = {0, QPointF(0, 0)};
    view.updateDrawPreview();
    EXPECT_EQ(view.gestures().guides.segments(), 1);
    EXPECT_NEAR(previewPlanBounds().width(), 380, 1e-3);
    // Each guide is cleared before the next part, as the segment counts cover everything the state
    // asks for.
    view.gestures().draw->axisGuide2D = {};

    // A 3D guide 2 × 8000 pixels long is cut into no more than 600 dashes.
    view.gestures().draw->axisGuide3D = {0, glm::dvec3(0.0)};
    view.updateDrawPreview();
    // Dashes of 6 pixels with equal gaps, as in the link below, would come to over 1300 along
    // 16000 pixels. The cap keeps a long guide from growing the geometry without bound.
    EXPECT_EQ(view.gestures().guides.segments(), 600);
    view.gestures().draw->axisGuide3D = {};

    // An off-plane snap: its link and its marker.
    view.gestures().draw->offPlaneSnap = {true, {0, 0, 300}, {0, 0, 0}};
    view.updateDrawPreview();
    EXPECT_EQ(view.gestures().guides.segments(), 25 + 3) << "300 units of 6-pixel dashes, then three arms";
    view.gestures().draw->offPlaneSnap = {};

    // Nothing to show, and no drawing tool: empty whatever the state says.
    view.updateDrawPreview();
    EXPECT_FALSE(geometry->hasData());
    view.gestures().draw->snapShown = true;
    view.setActiveTool(nullptr);
    // Set again after the tool is gone, so that the missing tool has to be what empties the
    // geometry, not a hover flag that went with it.
    view.gestures().draw->hoverShown = true;
    view.updateDrawPreview();
    EXPECT_FALSE(geometry->hasData());
}

namespace {

// Announces what it draws while its own step is still open.
struct InsideStepTool : DrawingTool
{
    void onPointPlaced(const QPointF &point, Document *document) override
    {
        document->openTransaction(QStringLiteral("Draw Inside"));
        auto *shape = document->addObject<RectangleObject>();
        shape->setCorner1({0, 0, 0});
        shape->setCorner2({100, 100, 0});
        shape->setLocation({point.x(), point.y(), 0});
        // Sent before the commit on purpose: whatever the view does to the shape in answer happens
        // while this transaction is open. The shape still lies at height 0 here.
        Q_EMIT objectInserted(shape);
        document->commitTransaction();
    }
};

} // namespace

TEST_F(Viewport3DDrawGpuTest, AShapeAnnouncedInsideItsStepIsPlacedInThatStep)
{
    // SetUp left the axis at XY, so the height of 700 is along z. The tool is handed a point in
    // the plane and writes z = 0; the view has to add the 700.
    keep.env->setWorkingPlaneEnabled(true);
    keep.env->setWorkingPlaneHeight(700);
    InsideStepTool inside;
    view.setActiveTool(&inside);
    QSignalSpy inserted(&inside, &Tool::objectInserted);
    const QStringList before = doc.undoStackNames();
    clickAt({300, 400, 5000}, {0, 0, -1});
    ASSERT_EQ(inserted.count(), 1);
    auto *shape = qobject_cast<RectangleObject *>(inserted.first().first().value<DocumentObject *>());
    ASSERT_NE(shape, nullptr);
    EXPECT_NEAR(shape->location().z, 700, 1e-9) << "on the working plane";
    // Placing the shape must neither close the tool's transaction early nor leave one open behind
    // it.
    EXPECT_FALSE(doc.hasActiveTransaction());
    EXPECT_EQ(doc.undoStackNames(), before + QStringList{QStringLiteral("Draw Inside")}) << "no step of its own";
    // The tool is a local and dies at the end of this body, before TearDown runs, so the view has
    // to let go of it here.
    view.setActiveTool(nullptr);
}

TEST_F(Viewport3DDrawGpuTest, ARigToolsChordIsDrawnWhereTheMemberWouldHang)
{
    LinearMemberPlacementTool rig(QStringLiteral("No Such Member"));
    view.setActiveTool(&rig);
    view.drawPlane = DrawPlane3D();
    view.gestures().draw->rayDir = {0, 0, -1};
    view.gestures().draw->pxPerUnit = 1.0;
    view.gestures().draw->hoverShown = true;
    view.gestures().draw->localPoint = QPointF(500, 0);
    view.updateDrawPreview();
    EXPECT_FALSE(view.gestures().guides.geometry()->hasData()) << "no chord, no chrome";

    // The chord is 80 long and the outline 20 wide, both centred on x = 500. They stay inside the
    // ring, so the width measured below is the ring's alone.
    ChordSnap chord;
    chord.point = {500, 0, 0};
    chord.chordStart = {460, 0, 0};
    chord.chordEnd = {540, 0, 0};
    chord.radius = 25;
    chord.outline = QPolygonF({{490, -10}, {510, -10}, {510, 10}, {490, 10}});
    rig.chordSnap = chord;
    view.updateDrawPreview();
    EXPECT_EQ(view.gestures().guides.segments(), 4 + 1 + 24) << "outline, chord and ring; the cursor is on the snap";
    // A radius of 25 is a diameter of 50. The ring reaches 1.5 × 50 = 75 to each side, from 425 to
    // 575.
    EXPECT_NEAR(previewPlanBounds().width(), 2 * 1.5 * 50, 1e-3) << "the ring is 1.5 diameters across each way";

    // Moving the cursor 100 units off the snap leaves the chord chrome as it was and adds only the
    // link.
    view.gestures().draw->localPoint = QPointF(500, 100);
    view.updateDrawPreview();
    EXPECT_GT(view.gestures().guides.segments(), 4 + 1 + 24) << "a dashed link from the cursor";
    view.setActiveTool(nullptr);
}
