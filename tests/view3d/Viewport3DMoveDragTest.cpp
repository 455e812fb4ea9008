// The orbit pivot of the 3D view: where a ray meets the pick boxes when the
// scene's own pick found nothing, and how far from the nearest object a
// pivot may lie; and the refusals of a move press.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tools/MoveNudgeTool.h"
#include "view3d/Gestures3D.h"
#include "view3d/GizmoGesture3D.h"
#include "view3d/Viewport3D.h"

#include "tests/scene/data/TriangleSoupFixtures.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <optional>

using namespace VRO;
using namespace VRO::testing;

namespace {

// The view gets this as its canvas. It has a renderer and no link to a document, so a test decides
// by hand which ids have a plan record.
struct Source : QObject
{
    Scene2DRenderer renderer;

    // The record is looked up by the object's id and used at once, so renderable must return one
    // even for an id new to the renderer. Callers keep the pointer to change visibility and
    // opacity later.
    Renderable2D *add(const UniqueId &id, const QRectF &plan)
    {
        Renderable2D *r = renderer.renderable(id, true);
        QPainterPath path;
        path.addRect(plan);
        r->setWorldPath(path);
        renderer.touch(id);
        return r;
    }
};

class Viewport3DMoveDragTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.setDocument(&doc);
        view.setSceneSource(&source);
        // With a bake origin other than zero, a conversion that forgot it in one direction would
        // be off by 100 in x or 200 in y, far more than the 0.05 the tests allow.
        view.bakeOrigin = QPointF(100, 200);
    }
    // A raised slab over the plan square (0, 0)–(10000, 10000), 3000 high.
    Renderable2D *slab()
    {
        // The record holds only the flat square and the object holds the height; the shared id
        // ties them together. Both are needed for a pivot above the slab to be measured from z =
        // 3000.
        auto *rect = doc.addObject<RectangleObject>();
        rect->setExtrudeHeight(3000);
        return source.add(rect->id(), QRectF(0, 0, 10000, 10000));
    }
    // Adds no record to the canvas, so this object can be met through its pick box only. The
    // rebuild has to follow setMesh, since the tests read the boxes straight after this call.
    SceneObject3D *meshBox(const glm::dvec3 &lo, const glm::dvec3 &hi)
    {
        auto *mesh = doc.addObject<SceneObject3D>();
        mesh->setMesh(box(lo, hi), {});
        view.rebuildMeshModels();
        return mesh;
    }
    // The fallback for a document ray, back in document space.
    std::optional<glm::dvec3> fallback(const glm::dvec3 &origin, const glm::dvec3 &dir) const
    {
        // The origin goes through the full conversion, while a direction has no position to shift
        // and only swaps its axes: document z becomes baked y. Straight down, (0, 0, -1), turns
        // into (0, -1, 0).
        const QVariant found = view.orbitPivotFallback(view.bakedFromDoc(origin),
                                                       QVector3D(float(dir.x), float(dir.z), float(dir.y)));
        if (!found.isValid())
            return std::nullopt;
        return view.docFromBakedPoint(found.value<QVector3D>());
    }

    // Members are destroyed in reverse order, so the view goes first, while the document and the
    // source it points to still exist. Keep it declared last.
    Document doc;
    Source source;
    Viewport3D view;
};

// A tolerance of 0.0 asks for exact equality; the tests use it where the pivot must come back
// untouched.
void expectNear(const glm::dvec3 &got, const glm::dvec3 &want, double tolerance)
{
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(got[a], want[a], tolerance) << "axis " << a;
}

} // namespace

TEST_F(Viewport3DMoveDragTest, APivotIsPulledToWithin20MetresOfTheNearestObject)
{
    Renderable2D *record = slab();
    // Lengths are in millimetres, so the limit is 200000. Off the corner, the nearest point is
    // (10000, 10000, 0) and the pivot lies (300000, 400000) from it, 500000 away. Keeping 200000 /
    // 500000 = 0.4 of that offset gives (120000, 160000), hence (130000, 170000, 0).
    const struct
    {
        const char *name;
        glm::dvec3 pivot;
        glm::dvec3 expected;
    } cases[] = {
        {"inside the object", {5000, 5000, 1000}, {5000, 5000, 1000}},
        {"10 m beside it", {110000, 5000, 1000}, {110000, 5000, 1000}},
        {"just 20 m away", {210000, 5000, 1000}, {210000, 5000, 1000}},
        {"50 m beside it", {510000, 5000, 1000}, {210000, 5000, 1000}},
        {"50 m above it", {5000, 5000, 503000}, {5000, 5000, 203000}},
        {"off a corner, along the line to it", {310000, 410000, 0}, {130000, 170000, 0}},
        // Found only after the search square has doubled many times.
        {"a kilometre and more away", {1e9, 5000, 0}, {210000, 5000, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(view.clampOrbitPivotToNearestObject(c.pivot), c.expected, 1e-6);
        // The same clamp by way of baked space. QVector3D stores floats, so this result is held to
        // 0.05 where the double version is held to 1e-6.
        const QVector3D baked = view.clampOrbitPivot(view.bakedFromDoc(c.pivot));
        expectNear(view.docFromBakedPoint(baked), c.expected, 0.05);
    }

    // What is not drawn pulls nothing.
    for (const auto &[name, hide] : {std::pair<const char *, void (*)(Renderable2D *)>{
                                         "hidden", [](Renderable2D *r) { r->visible = false; }},
                                     {"fully faded", [](Renderable2D *r) { r->opacity = 0.0; }},
                                     {"greyed out of view", [](Renderable2D *r) { r->opacityScale = 0.0; }}}) {
        SCOPED_TRACE(name);
        // No touch follows the change, so the clamp has to read these fields from the record when
        // it is called. If the record still counted, far would come back with x = 210000.
        hide(record);
        const glm::dvec3 far(510000, 5000, 1000);
        expectNear(view.clampOrbitPivotToNearestObject(far), far, 0.0);
        // Restoring all three fields leaves one cause per round; otherwise a record still hidden
        // from the first round would let the later ones pass.
        record->visible = true;
        record->opacity = 1.0;
        record->opacityScale = 1.0;
    }
    view.setSceneSource(nullptr);
    const glm::dvec3 far(510000, 5000, 1000);
    SCOPED_TRACE("without a canvas nothing moves");
    expectNear(view.clampOrbitPivotToNearestObject(far), far, 0.0);
}

TEST_F(Viewport3DMoveDragTest, PickBoxesGiveAPivotWhereTheScenePickFoundNone)
{
    // Both checks without boxes have to run before meshBox, because the box stays in the view for
    // the rest of the test.
    EXPECT_FALSE(fallback({500, 500, 10000}, {0, 0, -1})) << "no boxes, no pivot";
    // No records and no boxes: the pivot stays.
    expectNear(view.clampOrbitPivotToNearestObject({900000, 0, 0}), {900000, 0, 0}, 0.0);
    meshBox({0, 0, 0}, {1000, 1000, 1000});
    ASSERT_EQ(view.meshPickBoxes().size(), 1u);
    // An empty expected value means no pivot. The upward ray has length 2, so the hit point may
    // not depend on the direction being normalised: it still meets the bottom face at z = 0.
    const struct
    {
        const char *name;
        glm::dvec3 origin;
        glm::dvec3 dir;
        std::optional<glm::dvec3> expected;
    } cases[] = {
        {"straight down onto its top", {500, 500, 10000}, {0, 0, -1}, glm::dvec3(500, 500, 1000)},
        {"up from below: its back faces still count", {500, 500, -5000}, {0, 0, 2}, glm::dvec3(500, 500, 0)},
        {"from inside, the face it leaves by", {500, 500, 500}, {1, 0, 0}, glm::dvec3(1000, 500, 500)},
        {"beside it", {5000, 500, 10000}, {0, 0, -1}, std::nullopt},
        {"away from it", {500, 500, 10000}, {0, 0, 1}, std::nullopt},
        {"a degenerate ray", {500, 500, 10000}, {0, 0, 0}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<glm::dvec3> got = fallback(c.origin, c.dir);
        // Stops the test on a mismatch, so that both optionals are known to hold a value when they
        // are dereferenced below.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got)
            expectNear(*got, *c.expected, 0.05);
    }
    // The boxes alone bound a pivot when the canvas has no records.
    expectNear(view.clampOrbitPivotToNearestObject({501000, 500, 500}), {201000, 500, 500}, 1e-6);
}

TEST_F(Viewport3DMoveDragTest, AMovePressNeedsATransformToolAndSomethingUnderTheRay)
{
    slab();
    MoveNudgeTool move;
    Tool other;
    const QVector3D down(0, -1, 0);
    // Only the ray's origin varies between presses. The direction is already in baked axes, where
    // down is -y.
    const auto press = [&](const QVector3D &origin) {
        return view.movePress(false, {}, origin, down, 1.0, down, 0, QString(), 0, 0);
    };
    // Above the middle of the slab, so the ray does meet something. The refusals that use this
    // origin must therefore come from the wrong tool or from the zero direction.
    const QVector3D overSlab = view.bakedFromDoc(5000, 5000, 50000);
    view.setActiveTool(&other);
    EXPECT_FALSE(view.transformToolActive());
    EXPECT_FALSE(press(overSlab)) << "not a transform tool";
    view.setActiveTool(&move);
    EXPECT_TRUE(view.transformToolActive());
    EXPECT_FALSE(press(view.bakedFromDoc(50000, 50000, 50000))) << "nothing under the ray";
    EXPECT_FALSE(view.movePress(false, {}, overSlab, QVector3D(), 1.0, down, 0, QString(), 0, 0))
        << "a degenerate ray";
    EXPECT_FALSE(view.gestures().gizmo->controller().live());
    view.moveDrag(0, 0, 0, 0, -1, 0, 1.0, 0, 0);
    EXPECT_FALSE(view.gestures().gizmo->controller().live()) << "a drag without a move does nothing";
    // Both tools are locals and die before the fixture's view, so the view has to let go of them
    // here.
    view.setActiveTool(nullptr);
}
