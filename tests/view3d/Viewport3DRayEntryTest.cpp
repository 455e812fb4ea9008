// Where a press's ray enters the surface the 3D view shows, over the shapes
// of a plan: the one entry point and every press that asks it (drawing,
// drops, face gestures, the move drag and the hover probe) land on the same
// point for the same ray, each keeping its own rules about what it takes;
// Set Origin moves a group's origin there.
#include "tests/render2d/providers/ProviderTestSupport.h"
#include "tests/view3d/CanvasStandIn.h"

#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tools/DesignerTools.h"
#include "tools/MoveNudgeTool.h"
#include "view3d/DrawInPlane3D.h"
#include "view3d/Gestures3D.h"
#include "view3d/GizmoGesture3D.h"
#include "view3d/PickService.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <glm/geometric.hpp>

#include <cmath>
#include <functional>
#include <optional>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// Every press and the entry it is compared with get this same value, so a difference between them
// cannot come from here.
constexpr double kWpp = 1.0;
const double kRoot2 = std::sqrt(2.0);

// A hover-highlight tool that only records what it was handed.
struct HoverRecorder : Tool, HoverHighlightProvider
{
    // Stays null until the probe hands something over, which is also what a ray over nothing has
    // to leave behind.
    DocumentObject *hovered = nullptr;
    QPainterPath hoverHighlightPath() const override { return {}; }
    void setHoverObject(DocumentObject *object) override { hovered = object; }
};

struct Plan
{
    Plan()
    {
        view.setDocument(&h.doc);
        view.setSceneSource(&source);
        // Away from zero, so baked and document coordinates differ and a point that skipped the
        // conversion would land far off.
        view.bakeOrigin = QPointF(300, -700);
        // The drop's own pixel size comes from the camera distance.
        view.setOrbitCamera(0.0, 0.5, 1.0, QVector3D());
    }
    ~Plan() { view.setActiveTool(nullptr); }

    // The corners lie at z = 0 and the height extrudes upwards from there: 500 gives a base at 0
    // and a top at 500, and 0 gives a flat shape.
    RectangleObject *rectangle(const QRectF &r, double height)
    {
        auto *o = h.add<RectangleObject>();
        o->setCorner1({r.left(), r.top(), 0});
        o->setCorner2({r.right(), r.bottom(), 0});
        o->setExtrudeHeight(height);
        return o;
    }
    CircleObject *circle(double radius, double height)
    {
        auto *o = h.add<CircleObject>();
        o->setCenter({0, 0, 0});
        o->setRadius(radius);
        o->setExtrudeHeight(height);
        return o;
    }
    // Call it after the last change to the shapes and before the first ray. Pending events are
    // delivered first, so that the geometry built next is that of the finished document.
    void settle()
    {
        ProviderHarness::processEvents();
        h.renderer.buildCpuGeometry(1.0, QRectF(1e15, 1e15, 1, 1));
    }
    // A point needs the view, because the conversion depends on its bake origin. A direction has
    // no origin, so bakedDir just swaps y and z: document down (0, 0, -1) becomes (0, -1, 0).
    QVector3D baked(const glm::dvec3 &p) const { return view.bakedFromDoc(p); }
    static QVector3D bakedDir(const glm::dvec3 &d) { return QVector3D(float(d.x), float(d.z), float(d.y)); }

    // The order of these three matters: the source is built on the harness's renderer, and the
    // view, declared last, is destroyed before the two it was pointed at.
    ProviderHarness h;
    test::CanvasStandIn source{h.renderer};
    Viewport3D view;
};

// The tolerance holds for each axis on its own, not for the length of the difference.
void expectNear(const glm::dvec3 &got, const glm::dvec3 &want, double tolerance, const char *what)
{
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(got[a], want[a], tolerance) << what << ", axis " << a;
}

// Baked space holds floats: a point comes back to within a float's step
// of scene coordinates of this size.
constexpr double kBakedTolerance = 0.01;

struct Shape
{
    const char *name;
    // Builds the shape in the plan it is given, since the table is filled before any plan exists.
    // The object returned is the one the entry must name as its leaf.
    std::function<SceneObject *(Plan &)> make;
    glm::dvec3 origin, dir;
    // Where the ray enters and the face's normal there; none over nothing.
    std::optional<glm::dvec3> point;
    // Not read in the rows without a point.
    glm::dvec3 normal;
    bool flat = false;
    // A circle is drawn as a polygon of 48 sides: the ray meets a side
    // within its sagitta of the true circle.
    double pointTolerance = 1e-6, normalTolerance = 1e-9;
};

} // namespace

TEST(Viewport3DRayEntry, EveryPressEntersTheVisibleSurfaceAtTheSamePoint)
{
    const glm::dvec3 down(0, 0, -1), east(1, 0, 0);
    // Spans x 0 to 4000, y 0 to 2000 and z 0 to 500; the points expected on its top, base and
    // walls follow from these.
    const auto deck = [](Plan &p) { return p.rectangle(QRectF(0, 0, 4000, 2000), 500); };
    // The slanting ray drops 1 for each 1 in x, from z = 1250 at x = -1000 to z = 250 at x = 0,
    // below the top at 500, so it meets the wall. On the circle, y = 600 gives x = -sqrt(1000² -
    // 600²) = -800 and the normal (-0.8, 0.6). Its tolerances sit just above the sagitta, 1000 *
    // (1 - cos(pi / 48)) = 2.14, and half the turn between two sides, pi / 48 = 0.0654.
    const Shape shapes[] = {
        {"a rectangle deck, on its top", deck, {1000, 1000, 10000}, down, glm::dvec3(1000, 1000, 500), {0, 0, 1}},
        {"a rectangle deck from below, on its base", deck, {1000, 1000, -10000}, {0, 0, 1},
         glm::dvec3(1000, 1000, 0), {0, 0, -1}},
        {"a ray parallel to the top meets the side wall", deck, {-5000, 1000, 250}, east,
         glm::dvec3(0, 1000, 250), {-1, 0, 0}},
        {"a ray in the plane of the top meets the wall's upper edge", deck, {-5000, 1000, 500}, east,
         glm::dvec3(0, 1000, 500), {-1, 0, 0}},
        {"a slanting ray enters through the wall it crosses first", deck, {-1000, 1000, 1250},
         glm::normalize(glm::dvec3(1, 0, -1)), glm::dvec3(0, 1000, 250), {-1, 0, 0}},
        // Its box would have the ray enter at x = -1000, in front of anything
        // drawn.
        {"a circle meets the ray on its round wall", [](Plan &p) { return p.circle(1000, 500); }, {-5000, 600, 250},
         east, glm::dvec3(-800, 600, 250), {-0.8, 0.6, 0}, false, 2.2, 0.066},
        {"a circle from above, on its top", [](Plan &p) { return p.circle(1000, 500); }, {300, -200, 9000}, down,
         glm::dvec3(300, -200, 500), {0, 0, 1}},
        // The box of a turned rectangle is wider than the rectangle.
        {"a rectangle turned 45 degrees meets the ray on its own wall",
         [](Plan &p) {
             // Centred on the origin, so its long wall stays 500 from the centre after the turn
             // and crosses y = 0 at x = -500 * sqrt(2) = -707. The box around it would already be
             // entered at x = -(2000 + 500) / sqrt(2) = -1768.
             RectangleObject *r = p.rectangle(QRectF(-2000, -500, 4000, 1000), 500);
             r->setRotation({0, 0, M_PI / 4});
             return r;
         },
         {-5000, 0, 250}, east, glm::dvec3(-500 * kRoot2, 0, 250), {-1 / kRoot2, 1 / kRoot2, 0}},
        {"a shape raised 3 m, on its top",
         [](Plan &p) {
             // The height counts from the raised base: 3000 + 200 puts the top at 3200.
             RectangleObject *r = p.rectangle(QRectF(0, 0, 1000, 1000), 200);
             r->setLocation({0, 0, 3000});
             return r;
         },
         {500, 400, 10000}, down, glm::dvec3(500, 400, 3200), {0, 0, 1}},
        {"a shape raised 3 m, from below", [](Plan &p) {
             RectangleObject *r = p.rectangle(QRectF(0, 0, 1000, 1000), 200);
             r->setLocation({0, 0, 3000});
             return r;
         },
         {500, 400, -10000}, {0, 0, 1}, glm::dvec3(500, 400, 3000), {0, 0, -1}},
        {"a flat rectangle, on its plane", [](Plan &p) { return p.rectangle(QRectF(0, 0, 1000, 1000), 0); },
         {200, 300, 5000}, down, glm::dvec3(200, 300, 0), {0, 0, 1}, true},
        {"empty space beside a deck", deck, {90000, 90000, 10000}, down, std::nullopt, {}},
        {"a ray pointing away from a deck", deck, {1000, 1000, 10000}, {0, 0, 1}, std::nullopt, {}},
    };
    for (const Shape &c : shapes) {
        SCOPED_TRACE(c.name);
        Plan p;
        SceneObject *shape = c.make(p);
        p.settle();
        // The same ray in baked space, as the view's presses take it; rayEntry below takes it in
        // document coordinates.
        const QVector3D o = p.baked(c.origin), d = Plan::bakedDir(c.dir);

        // The empty last argument stands for a scene pick that met nothing, so the entry can come
        // from the plan's shapes alone. The presses below are measured against this result.
        const PickService::RayEntry entry = p.view.parts().pick->rayEntry(c.origin, c.dir, kWpp, {});
        EXPECT_EQ(entry.entered, c.point.has_value());
        EXPECT_EQ(entry.leaf, c.point ? shape : nullptr);
        if (c.point && entry.entered) {
            expectNear(entry.point, *c.point, c.pointTolerance, "the entry");
            expectNear(entry.normal, c.normal, c.normalTolerance, "its normal");
            EXPECT_TRUE(entry.prism);
            EXPECT_EQ(entry.flat, c.flat);
            EXPECT_FALSE(entry.scene);
        }

        // Drawing latches raised surfaces only: a flat drawing leaves the
        // working plane.
        QVector3D pos, normal;
        const bool drawn = p.view.gestures().draw->surfaceUnderRay(false, {}, {}, o, d, kWpp, pos, normal);
        EXPECT_EQ(drawn, c.point && !c.flat);
        if (drawn) {
            // Compared with the entry and not with the row's point: the entry has already met the
            // row's own tolerance, so this one has to cover just the trip through baked floats.
            expectNear(p.view.docFromBakedPoint(pos), entry.point, kBakedTolerance, "drawing");
            expectNear(p.view.docFromBakedDir(normal), entry.normal, 1e-6, "drawing's normal");
        }

        // A drop beside everything falls to the ground along the ray.
        const glm::dvec3 dropped = p.view.resolveDropDoc(false, {}, o, d);
        // Over nothing, a ray going down from (90000, 90000, 10000) has to reach (90000, 90000,
        // 0). One going up never meets the ground, so its drop point is left unchecked.
        if (c.point)
            expectNear(dropped, entry.point, kBakedTolerance, "the drop");
        else if (c.dir.z < 0)
            expectNear(dropped, c.origin + (c.origin.z / -c.dir.z) * c.dir, kBakedTolerance, "the drop's ground");

        // Unlike drawing, a face gesture takes flat shapes too, so a hit is expected wherever the
        // row has a point.
        const QVariantMap face = p.view.facePick(false, {}, {}, o, d, kWpp);
        const bool faced = face.value(QStringLiteral("hit")).toBool();
        EXPECT_EQ(faced, c.point.has_value());
        if (faced) {
            expectNear(p.view.docFromBakedPoint(face.value(QStringLiteral("pos")).value<QVector3D>()), entry.point,
                       kBakedTolerance, "the face gesture");
            expectNear(p.view.docFromBakedDir(face.value(QStringLiteral("normal")).value<QVector3D>()), entry.normal,
                       1e-6, "the face's normal");
        }

        HoverRecorder hover;
        // The probe reports through the active tool, so the recorder has to be in place before it
        // runs.
        p.view.setActiveTool(&hover);
        p.view.toolHoverProbe(false, {}, o, d, kWpp);
        EXPECT_EQ(hover.hovered, entry.leaf) << "the hover probe";

        // Last: a cancelled move rebuilds the scene about a new bake origin.
        MoveNudgeTool move;
        p.view.setActiveTool(&move);
        const bool grabbed = p.view.movePress(false, {}, o, d, kWpp, d, 0, QString(), 0, 0);
        EXPECT_EQ(grabbed, c.point.has_value());
        if (grabbed) {
            // The gizmo keeps its start point in document coordinates, so it is compared without a
            // conversion.
            expectNear(p.view.gestures().gizmo->moveStartPoint, entry.point, kBakedTolerance, "the move's grab");
            p.view.gizmoCancel();
        }
    }
}

TEST(Viewport3DRayEntry, TheNearerOfTheScenesHitAndAPlanShapeWins)
{
    // Qt's pick meets converted models only: a deck in front of one is what
    // the user sees, one behind it is not.
    const glm::dvec3 eye(1000, 1000, 10000), down(0, 0, -1);
    const struct
    {
        const char *name;
        // The deck's top is at 500 and the eye looks down from 10000, so the higher of the two
        // surfaces is the nearer one. At equal height the scene's hit has to win.
        double sceneZ;
        glm::dvec3 expected;
        bool scene;
    } cases[] = {
        {"a model below the deck's top", 200, {1000, 1000, 500}, false},
        {"a model above the deck", 900, {1000, 1000, 900}, true},
        {"a model at the top's own height: the scene's", 500, {1000, 1000, 500}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Plan p;
        RectangleObject *deck = p.rectangle(QRectF(0, 0, 4000, 2000), 500);
        p.settle();
        const QVector3D at = p.baked({1000, 1000, c.sceneZ}), up = Plan::bakedDir({0, 0, 1});
        // The scene's hit is passed as a flag, a point and a normal, the latter two in baked
        // space, while the eye and the direction stay in document coordinates.
        const PickService::RayEntry entry = p.view.parts().pick->rayEntry(eye, down, kWpp, {true, at, up, {}});
        EXPECT_TRUE(entry.entered);
        EXPECT_EQ(entry.scene, c.scene);
        EXPECT_EQ(entry.prism, !c.scene);
        expectNear(entry.point, c.expected, kBakedTolerance, "the entry");
        // No model object exists in this plan, so the leaf is checked just where the deck wins.
        if (!c.scene) {
            EXPECT_EQ(entry.leaf, deck);
        }

        const QVector3D o = p.baked(eye), d = Plan::bakedDir(down);
        QVector3D pos, normal;
        // Each press gets the same scene hit and has to make the same choice between it and the
        // deck as the entry did.
        EXPECT_TRUE(p.view.gestures().draw->surfaceUnderRay(true, at, up, o, d, kWpp, pos, normal));
        expectNear(p.view.docFromBakedPoint(pos), c.expected, kBakedTolerance, "drawing");
        expectNear(p.view.resolveDropDoc(true, at, o, d), c.expected, kBakedTolerance, "the drop");
        const QVariantMap face = p.view.facePick(true, at, up, o, d, kWpp);
        EXPECT_TRUE(face.value(QStringLiteral("hit")).toBool());
        expectNear(p.view.docFromBakedPoint(face.value(QStringLiteral("pos")).value<QVector3D>()), c.expected,
                   kBakedTolerance, "the face gesture");
    }
}

TEST(Viewport3DRayEntry, AShapeOnlyUnderTheScenesPointInPlanIsNotEntered)
{
    // A flat shape 2 m up over a model: the plan's hit test names it at the
    // model's point, but the slanting ray passes beside it.
    struct HitTesting : test::CanvasStandIn
    {
        using CanvasStandIn::CanvasStandIn;
        // Gives the same id for any point, so the raised shape is offered at the model's point
        // whatever its outline.
        UniqueId hitTest(const QPointF &) const { return named; }
        UniqueId named;
    };
    Plan p;
    HitTesting source(p.h.renderer);
    RectangleObject *high = p.rectangle(QRectF(0, 0, 1000, 1000), 0);
    high->setLocation({0, 0, 2000});
    p.settle();
    source.named = high->id();
    p.view.setSceneSource(&source);
    // Along this ray x and z stay equal. At the shape's height of 2000 it is at x = 2000, beyond
    // the shape's edge at 1000, and it goes on to the model at (500, 500, 500), which lies under
    // the shape in plan.
    const glm::dvec3 eye(6000, 500, 6000), dir = glm::normalize(glm::dvec3(-1, 0, -1)), model(500, 500, 500);
    const QVector3D at = p.baked(model), up = Plan::bakedDir({0, 0, 1});
    const PickService::RayEntry entry = p.view.parts().pick->rayEntry(eye, dir, kWpp, {true, at, up, {}});
    EXPECT_TRUE(entry.scene);
    expectNear(entry.point, model, kBakedTolerance, "the entry");
    const QVector3D o = p.baked(eye), d = Plan::bakedDir(dir);
    const QVariantMap face = p.view.facePick(true, at, up, o, d, kWpp);
    expectNear(p.view.docFromBakedPoint(face.value(QStringLiteral("pos")).value<QVector3D>()), model, kBakedTolerance,
               "the face gesture");
    expectNear(p.view.resolveDropDoc(true, at, o, d), model, kBakedTolerance, "the drop");
}

TEST(Viewport3DRayEntry, SetOriginPutsAGroupsOriginWhereTheRayEntersItsDeck)
{
    // A click selects the group a deck belongs to, as on the canvas.
    struct Grouping : test::CanvasStandIn
    {
        using CanvasStandIn::CanvasStandIn;
        // With a group set, a click on any object resolves to that group; without one, to the
        // object itself.
        DocumentObject *selectionTargetFor(DocumentObject *o) const { return group ? group : o; }
        // From here to the breadcrumb the answers are neutral: nothing is unselectable, no edit
        // scope is set and no container opens.
        bool isBandUnselectable(const UniqueId &) const { return false; }
        std::unique_ptr<QSet<UniqueId>> editScopeIds;
        void reportViewModeBlockedClick(const UniqueId &) {}
        bool handleContainerDoubleClick(DocumentObject *) { return false; }
        void finishEditSession() {}
        QString containerEditBreadcrumb() const { return {}; }
        SceneGroup *group = nullptr;
    };
    const struct
    {
        const char *name;
        // The expected entry, and so also the place the group's origin has to move to.
        glm::dvec3 eye, dir, origin;
    } cases[] = {
        {"on the deck's top", {1000, 1000, 10000}, {0, 0, -1}, {1000, 1000, 500}},
        {"on its side wall", {-5000, 1500, 250}, {1, 0, 0}, {0, 1500, 250}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Plan p;
        Grouping source(p.h.renderer);
        auto *group = p.h.add<SceneGroup>();
        RectangleObject *deck = p.rectangle(QRectF(0, 0, 4000, 2000), 500);
        // Membership is entered on both sides, group to deck and deck to group, before the harness
        // adopts the members and the geometry is built.
        group->childrenLink().addLink(deck);
        deck->parentGroupLink().setLink(group);
        p.h.adoptMembers(group);
        p.settle();
        source.group = group;
        source.selection = {group};
        p.view.setSceneSource(&source);
        SetOriginTool tool;
        p.view.setActiveTool(&tool);
        // Stops here if the group is not the target, since the checks after the pick would then
        // say nothing about it.
        ASSERT_EQ(p.view.currentOriginTarget(), group);
        // Taken before the pick, which moves the group's origin.
        const glm::dvec3 entered = p.view.parts().pick->rayEntry(c.eye, c.dir, kWpp, {}).point;
        expectNear(entered, c.origin, 1e-6, "the entry");
        p.view.originPick(false, {}, p.baked(c.eye), Plan::bakedDir(c.dir), kWpp, {});
        expectNear(group->location(), entered, kBakedTolerance, "the group's new origin");
        // The group's origin goes to (1000, 1000, 500) in the first row, so the deck's place
        // within the group has to make up for it to leave its world location at zero.
        expectNear(deck->worldTransform().location, {0, 0, 0}, kBakedTolerance, "the deck stays where it was");
        p.view.setActiveTool(nullptr);
    }
}

TEST(Viewport3DRayEntry, DegenerateRaysAndAMissingCanvasEnterNothing)
{
    Plan p;
    p.rectangle(QRectF(0, 0, 4000, 2000), 500);
    p.settle();
    const double nan = std::nan("");
    // A direction of no length, and one with a NaN across or along the view. Comparisons with NaN
    // are false, so a plain range check can let it slip through.
    for (const glm::dvec3 &dir : {glm::dvec3(0.0), glm::dvec3(nan, 0, -1), glm::dvec3(0, 0, nan)}) {
        const PickService::RayEntry entry = p.view.parts().pick->rayEntry({1000, 1000, 10000}, dir, kWpp, {});
        EXPECT_FALSE(entry.entered);
        EXPECT_EQ(entry.leaf, nullptr);
    }
    QVector3D pos, normal;
    EXPECT_FALSE(p.view.gestures().draw->surfaceUnderRay(false, {}, {}, p.baked({1000, 1000, 10000}), QVector3D(), kWpp, pos, normal));
    // The same ray would enter the deck at z = 500 with the canvas in place, so the miss below
    // comes from its absence.
    p.view.setSceneSource(nullptr);
    const PickService::RayEntry entry = p.view.parts().pick->rayEntry({1000, 1000, 10000}, {0, 0, -1}, kWpp, {});
    EXPECT_FALSE(entry.entered) << "without a canvas there is no plan to enter";
    // The scene's own hit stands without a canvas.
    const QVector3D at = p.baked({1000, 1000, 700});
    const PickService::RayEntry scene = p.view.parts().pick->rayEntry({1000, 1000, 10000}, {0, 0, -1}, kWpp, {true, at, {}, {}});
    // The point is checked only if something was entered; z = 700 is the scene's height, not the
    // deck's 500.
    ASSERT_TRUE(scene.entered);
    EXPECT_TRUE(scene.scene);
    expectNear(scene.point, {1000, 1000, 700}, kBakedTolerance, "the scene's hit");
}
