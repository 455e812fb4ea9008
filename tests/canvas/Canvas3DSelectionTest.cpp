// Picking and selecting in the 3D view over a real canvas: the nearest hit
// wins, earlier records on ties, a line on a face beats the face, edit levels
// scope the pick; clicks and boxes change the canvas's one selection under
// its Shift and Ctrl rules; a box from the right selects by crossing, from
// the left only what lies wholly inside, height included; double-clicks
// enter groups; the face tools find the cap or wall under the cursor.
#include "CanvasTestSupport.h"
#include "tests/support/WaitUntil.h"

#include "render2d/Renderable2D.h"
#include "render2d/providers/CategoryVisibility.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/SphereObject.h"
#include "tools/MoveNudgeTool.h"
#include "view3d/BakePipeline.h"
#include "view3d/PickService.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/SelectionPresenter.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3DBakeEntry.h"
#include "view3d/Viewport3D.h"

#include <gtest/gtest.h>

#include <QPainterPath>
#include <QTest>
#include <QQuickView>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QVariantList>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

using namespace VRO;
using VRO::test::CanvasDoc;

namespace {

// Holds a canvas document with a 3D view attached to it, and turns plan coordinates into the two
// forms the view takes. resolvePickedLeaf and resolvePickedObject read rays in document axes, with
// z up. pickSelect, objectDoubleClick and marqueeSelect read baked axes, where x and z are the
// document's x and y less bakeOrigin and y is the height.
struct Scene3D : CanvasDoc
{
    Scene3D()
    {
        doc.setActiveContainer(space);
        view3d.setDocument(&doc);
        view3d.setSceneSource(view.get());
    }
    // Detaches the canvas while both sides still exist: this body runs first, then view3d is
    // destroyed, and only then the CanvasDoc base with its canvas.
    ~Scene3D() { view3d.setSceneSource(nullptr); }

    // Makes a group of objects already on the canvas. Membership is written on both sides, child
    // list and parent link, before the canvas adopts the children. A member may itself be a group,
    // which is how the tests nest edit levels.
    SceneGroup *group(const QList<SceneObject *> &members)
    {
        auto *g = static_cast<SceneGroup *>(add(std::make_unique<SceneGroup>()));
        for (SceneObject *m : members) {
            g->childrenLink().addLink(m);
            m->parentGroupLink().setLink(g);
        }
        view->adoptGroupChildren({g});
        return g;
    }
    // Makes a rectangle whose body stands from z to z + extrude. The location is the rectangle's
    // own corner, so only the height changes: raised(r, 200, 150) occupies 200 to 350. Pending
    // events are run before it returns, so callers can pick at once.
    RectangleObject *raised(const QRectF &r, double z, double extrude)
    {
        RectangleObject *o = rect(r);
        o->setLocation({r.left(), r.top(), z});
        o->setExtrudeHeight(extrude);
        test::processEvents();
        return o;
    }
    // Looks up the record without asking for a new one, so the result can be null; tests assert it
    // before use. Passing true instead, as some tests do, makes a record for an id that has none.
    Renderable2D *record(const DocumentObject *o) const { return view->renderer.renderable(o->id(), false); }

    // Straight down onto a plan point; the pixel is 1 scene unit.
    DocumentObject *leafAt(double x, double y, bool lifted = false)
    {
        // The lifted form answers what a click would select, such as the group around a member;
        // the plain form answers with the leaf that owns the geometry. The ray starts at height
        // 100000, far above every object the tests make.
        return lifted ? view3d.resolvePickedObject(false, {}, {x, y, 100000}, {0, 0, -1}, 1.0)
                      : view3d.resolvePickedLeaf(false, {}, {x, y, 100000}, {0, 0, -1}, 1.0);
    }
    void click(double x, double y, Qt::KeyboardModifiers modifiers = {})
    {
        // The click is given in plan coordinates, so the bake origin is taken off x and y, and y
        // goes into the third place. The direction 0, -1, 0 is straight down in baked axes.
        const QPointF o = view3d.bakeOrigin;
        view3d.pickSelect(false, {}, x - o.x(), 100000, y - o.y(), 0, -1, 0, 1.0, int(modifiers));
    }
    // A box looking straight down over the plan rectangle: corner rays in
    // baked space, top-left first.
    void box(const QRectF &r, bool crossing, Qt::KeyboardModifiers modifiers = {})
    {
        boxRays(r, {0, 0, -1}, 100000, crossing, modifiers);
    }
    // Sends four parallel rays, one from each corner. dir is in document axes and is reordered to
    // x, z, y for the view, so {0, 0, -1} arrives as 0, -1, 0; from is the height the rays start
    // at.
    void boxRays(const QRectF &r, const glm::dvec3 &dir, double from, bool crossing, Qt::KeyboardModifiers modifiers)
    {
        const QPointF o = view3d.bakeOrigin;
        QVariantList rays;
        // The corners go round the rectangle, so neighbouring rays bound one side of the box. Each
        // ray is six numbers: origin x, y, z, then direction x, y, z.
        for (const QPointF &p : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()})
            rays << QVariant(QVariantList{p.x() - o.x(), from, p.y() - o.y(), dir.x, dir.z, dir.y});
        view3d.marqueeSelect(rays, crossing, int(modifiers));
    }
    QList<DocumentObject *> selected() const { return view->selectedObjects(); }

    Viewport3D view3d;
};

// The canvas keeps its selection in an order of its own.
QList<DocumentObject *> sorted(QList<DocumentObject *> list)
{
    // Address order means nothing in itself, but it is the same for both lists compared, so two
    // sorted lists are equal exactly when they hold the same objects the same number of times.
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

TEST(Canvas3DSelection, NearestHitWinsAndEarlierRecordsOnTies)
{
    Scene3D t;
    RectangleObject *first = t.rect(QRectF(0, 0, 100, 100));
    RectangleObject *second = t.rect(QRectF(50, 0, 100, 100));
    // Its top is at 500, so a ray from 100000 meets it after 99500 units and the flat rectangle
    // below after 100000: distance decides here, not the order of records.
    RectangleObject *high = t.raised(QRectF(200, 0, 100, 100), 0, 500);
    RectangleObject *under = t.rect(QRectF(200, 0, 100, 100));
    test::processEvents();
    ASSERT_TRUE(t.record(first) && t.record(second));
    // The points below lie well inside the shapes, away from any outline, so without a solid fill
    // the expected hits would not come from the faces the test is about.
    ASSERT_EQ(t.record(first)->fillKind, Renderable2D::FillSolid) << "the pick tests fills";
    const struct
    {
        const char *name;
        double x, y;
        DocumentObject *expected;
    } cases[] = {
        {"inside the first only", 20, 50, first},
        {"where both lie at one height: the earlier record", 75, 50, first},
        {"inside the second only", 130, 50, second},
        {"the extruded top above a flat one", 250, 50, high},
        {"empty space", 1000, 1000, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.leafAt(c.x, c.y), c.expected);
    }
    // Seen from the side the extrusion's wall is hit, low enough to miss
    // the flat rectangle's plane entirely.
    EXPECT_EQ(t.view3d.resolvePickedLeaf(false, {}, {250, -1000, 250}, {0, 1, 0}, 1.0), high);
    (void)under;
}

// Face and line lie at the same height, and the face has the earlier record, so the tie rule alone
// would give the face. The line has to win by being a line within reach of the ray.
TEST(Canvas3DSelection, ALineOnAFaceIsPickedOverTheFace)
{
    Scene3D t;
    RectangleObject *face = t.rect(QRectF(0, 0, 200, 200));
    LineObject *line = t.line(QPointF(0, 100), QPointF(200, 100));
    test::processEvents();
    ASSERT_TRUE(t.record(line));
    // The ray passes 1 unit from the line at y = 100, and one pixel is 1 unit here, so it is still
    // in reach; at y = 150 the distance is 50 and the face is left.
    EXPECT_EQ(t.leafAt(100, 101), line) << "within the line's pixel reach, at the face's depth";
    EXPECT_EQ(t.leafAt(100, 150), face) << "away from the line";
    // With no pixel size the reach is 1e-9 scene units: only the line itself.
    EXPECT_EQ(t.view3d.resolvePickedLeaf(false, {}, {100, 101, 1000}, {0, 0, -1}, 0.0), face);
    EXPECT_EQ(t.view3d.resolvePickedLeaf(false, {}, {100, 100, 1000}, {0, 0, -1}, 0.0), line);
}

TEST(Canvas3DSelection, GroupsLiftAndEditLevelsScope)
{
    Scene3D t;
    RectangleObject *a = t.rect(QRectF(0, 0, 100, 100));
    RectangleObject *outside = t.rect(QRectF(300, 0, 100, 100));
    SceneGroup *g = t.group({a});
    test::processEvents();
    EXPECT_EQ(t.leafAt(50, 50), a) << "the leaf owns the geometry";
    EXPECT_EQ(t.leafAt(50, 50, true), g) << "a click selects the group";
    // Entering the group changes the answer for the same point: before it the lifted pick gives g,
    // after it a.
    ASSERT_TRUE(t.view->handleContainerDoubleClick(a));
    ASSERT_FALSE(t.view->editStack.isEmpty());
    EXPECT_EQ(t.leafAt(50, 50, true), a) << "inside the group its member is the target";
    // The point is inside the other rectangle, which spans x 300 to 400, so the null comes from
    // the edit level and not from a miss.
    EXPECT_EQ(t.leafAt(350, 50), nullptr) << "outside the edited group nothing is picked";
    // Something must be selected first, or the empty selection after the click would prove
    // nothing.
    t.view->setSelectedObjects({a});
    t.click(350, 50);
    EXPECT_TRUE(t.selected().isEmpty()) << "a click outside the group clears";
    (void)outside;
}

TEST(Canvas3DSelection, MeshObjectsArePickedByTheirTrianglesNotTheirBox)
{
    Scene3D t;
    auto mesh = std::make_unique<SceneObject3D>();
    // One slanted triangle over x, y in [0, 100]: its box covers the corner
    // at (90, 90), the triangle does not.
    mesh->setMesh({{0, 0, 0}, {100, 0, 100}, {0, 100, 100}}, {});
    SceneObject3D *m = t.add(std::move(mesh));
    test::processEvents();
    // The view is not shown in this test, so the mesh models are built by a direct call. The check
    // for a pick box that follows keeps the last expectation honest: a miss at (90, 90) must not
    // come from having no mesh to test.
    t.view3d.rebuildMeshModels();
    ASSERT_FALSE(t.view3d.meshPickBoxes().empty()) << "a procedural mesh has a pick box";
    EXPECT_EQ(t.view3d.resolvePickedLeaf(false, {}, {10, 10, 1000}, {0, 0, -1}, 1.0), m);
    EXPECT_EQ(t.view3d.resolvePickedLeaf(false, {}, {10, 10, -1000}, {0, 0, 1}, 1.0), m)
        << "seen from below, its back face";
    EXPECT_EQ(t.view3d.resolvePickedLeaf(false, {}, {90, 90, 1000}, {0, 0, -1}, 1.0), nullptr)
        << "inside the box, off the triangle";
}

// Along y = 50, x = 50 hits a, x = 250 hits b and x = 1000 hits nothing, so each row is told by
// its x, its modifier and the selection it starts from.
TEST(Canvas3DSelection, ClicksFollowShiftAndCtrl)
{
    Scene3D t;
    RectangleObject *a = t.rect(QRectF(0, 0, 100, 100));
    RectangleObject *b = t.rect(QRectF(200, 0, 100, 100));
    test::processEvents();
    const auto S = Qt::ShiftModifier, C = Qt::ControlModifier;
    using List = QList<DocumentObject *>;
    const struct
    {
        const char *name;
        List before;
        double x;
        Qt::KeyboardModifiers modifiers;
        List after;
    } cases[] = {
        {"a plain click selects just the object", {b}, 50, {}, {a}},
        {"a plain click on empty space clears", {a, b}, 1000, {}, {}},
        {"Shift adds", {b}, 50, S, {b, a}},
        {"Shift on a selected object removes it", {a, b}, 50, S, {b}},
        {"Ctrl removes", {a, b}, 250, C, {a}},
        {"Ctrl on an unselected object changes nothing", {a}, 250, C, {a}},
        {"Shift on empty space changes nothing", {a}, 1000, S, {a}},
        {"Ctrl on empty space changes nothing", {a}, 1000, C, {a}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row sets its own starting selection, so no row depends on the one before it.
        t.view->setSelectedObjects(c.before);
        t.click(c.x, 50, c.modifiers);
        EXPECT_EQ(sorted(t.selected()), sorted(c.after));
    }
    t.view->setSelectedObjects({a});
    // With no modifier a miss clears the selection, so a still being selected shows that a
    // direction of 0, 0, 0 was not handled as a click on empty space.
    t.view3d.pickSelect(false, {}, 50, 1000, 50, 0, 0, 0, 1.0, 0);
    EXPECT_EQ(t.selected(), List{a}) << "a ray of no length leaves the selection";
}

// a spans x 0 to 100 and b 200 to 300. A box 320 wide from -10 ends at 310 and holds both; one 260
// wide ends at 250 and cuts b in half, which is where window and crossing part. None of the boxes
// from above reaches tall at 400.
TEST(Canvas3DSelection, BoxesSelectByCrossingOrWhollyInside)
{
    Scene3D t;
    RectangleObject *a = t.rect(QRectF(0, 0, 100, 100));
    RectangleObject *b = t.rect(QRectF(200, 0, 100, 100));
    RectangleObject *tall = t.raised(QRectF(400, 0, 100, 100), 0, 1000);
    test::processEvents();
    const auto S = Qt::ShiftModifier, C = Qt::ControlModifier;
    using List = QList<DocumentObject *>;
    const struct
    {
        const char *name;
        List before;
        QRectF box;
        bool crossing;
        Qt::KeyboardModifiers modifiers;
        List after;
    } cases[] = {
        {"window over both", {}, QRectF(-10, -10, 320, 120), false, {}, {a, b}},
        {"window over a and half of b", {}, QRectF(-10, -10, 260, 120), false, {}, {a}},
        {"crossing over a and half of b", {}, QRectF(-10, -10, 260, 120), true, {}, {a, b}},
        {"an empty box clears", {a}, QRectF(1000, 1000, 50, 50), false, {}, {}},
        {"Shift adds and keeps what it covers", {a}, QRectF(-10, -10, 320, 120), false, S, {a, b}},
        {"Ctrl drops what it covers", {a, b}, QRectF(-10, -10, 120, 120), false, C, {b}},
        {"Ctrl over empty space changes nothing", {a}, QRectF(1000, 1000, 50, 50), false, C, {a}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        t.view->setSelectedObjects(c.before);
        t.box(c.box, c.crossing, c.modifiers);
        EXPECT_EQ(sorted(t.selected()), sorted(c.after));
    }
    // Looking along +y at the tall one through a box that reaches only half
    // its height: the window needs the whole extruded box, crossing does not.
    // The box's corners lie on the near plane x from 390 to 510, z 0 to 500.
    const auto sideBox = [&](bool crossing) {
        // The selection is emptied before each box, so the result comes from this box alone.
        t.view->setSelectedObjects({});
        QVariantList rays;
        for (const glm::dvec2 &p : {glm::dvec2(390, 500), glm::dvec2(510, 500), glm::dvec2(510, -10),
                                    glm::dvec2(390, -10)})
            rays << QVariant(QVariantList{p.x - t.view3d.bakeOrigin.x(), p.y, -1000 - t.view3d.bakeOrigin.y(), 0.0,
                                          0.0, 1.0});
        t.view3d.marqueeSelect(rays, crossing, 0);
        return t.selected();
    };
    EXPECT_EQ(sideBox(false), List{}) << "half its height is outside";
    EXPECT_TRUE(sideBox(true).contains(tall)) << "crossing touches it";
}

TEST(Canvas3DSelection, DoubleClickEntersAGroupOnlyWithTheSelectTool)
{
    Scene3D t;
    RectangleObject *a = t.rect(QRectF(0, 0, 100, 100));
    SceneGroup *g = t.group({a});
    test::processEvents();
    const QPointF o = t.view3d.bakeOrigin;
    // The ray goes down through (50, 50), inside a; the result tells whether the view used the
    // double-click.
    const auto dbl = [&] { return t.view3d.objectDoubleClick(false, {}, 50 - o.x(), 1000, 50 - o.y(), 0, -1, 0, 1.0); };
    MoveNudgeTool other;
    // The canvas keeps a pointer to this local tool, which is destroyed before t, so it has to be
    // taken off again before the test ends.
    t.view->setActiveTool(&other);
    EXPECT_FALSE(dbl()) << "another tool keeps the double-click";
    EXPECT_TRUE(t.view->editStack.isEmpty());
    // With no active tool the double-click enters groups, as it does with the Select tool.
    // Resetting it also drops the pointer to the local tool.
    t.view->setActiveTool(nullptr);
    EXPECT_FALSE(t.view3d.objectDoubleClick(false, {}, 5000, 1000, 5000, 0, -1, 0, 1.0)) << "empty space";
    EXPECT_TRUE(dbl());
    // Exactly one level also shows that neither the refused double-click nor the one over empty
    // space entered anything.
    ASSERT_EQ(t.view->editStack.size(), 1);
    EXPECT_EQ(t.view->editStack.first().group, g);
    EXPECT_TRUE(t.view3d.containerEditActive());
    // Leaves one level only. The stack held one, so the whole edit session is over, and
    // containerEditActive follows.
    t.view3d.popContainerLevel();
    EXPECT_TRUE(t.view->editStack.isEmpty());
    EXPECT_FALSE(t.view3d.containerEditActive());
}

// The banner's "Done" ends the canvas's edit session: every level at once,
// told to whoever waits for the session to end; with nothing entered it
// does nothing.
TEST(Canvas3DSelection, TheBannersDoneEndsTheWholeEditSession)
{
    Scene3D t;
    RectangleObject *a = t.rect(QRectF(0, 0, 100, 100));
    // The inner group is made first and then wrapped, so the same point leads through two levels:
    // the first double-click enters the outer group, the second the inner one.
    SceneGroup *inner = t.group({a});
    t.group({inner});
    test::processEvents();
    const QPointF o = t.view3d.bakeOrigin;
    const auto dbl = [&] { return t.view3d.objectDoubleClick(false, {}, 50 - o.x(), 1000, 50 - o.y(), 0, -1, 0, 1.0); };
    QSignalSpy done(t.view.get(), &Canvas2DView::editDone);
    // The banner's button calls the view by name, as the scene does.
    const auto pressDone = [&] { return QMetaObject::invokeMethod(&t.view3d, "exitContainerEdit"); };
    ASSERT_TRUE(pressDone());
    EXPECT_EQ(done.count(), 0) << "no session to end";
    ASSERT_TRUE(dbl());
    ASSERT_TRUE(dbl());
    ASSERT_EQ(t.view->editStack.size(), 2) << "outer, then inner";
    ASSERT_TRUE(pressDone());
    EXPECT_TRUE(t.view->editStack.isEmpty());
    EXPECT_FALSE(t.view3d.containerEditActive());
    // Two levels were left but the signal came once: it is sent per session, not per level.
    EXPECT_EQ(done.count(), 1);

    // The same through the banner over the shown scene.
    t.view3d.resize(400, 300);
    // The banner's button is an item of the Quick scene, so the view is shown and rebuilt before
    // the scene's root is searched for it by object name.
    t.view3d.show();
    t.view3d.rebuildNow();
    ASSERT_TRUE(t.view3d.quickWindow() && t.view3d.quickWindow()->rootObject());
    auto *button = t.view3d.quickWindow()->rootObject()->findChild<QQuickItem *>("containerBannerDone");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(dbl());
    // The click point is worked out from the button's size and place, so the test waits until the
    // button is visible and has a width; before that its centre could be a point outside it.
    ASSERT_TRUE(test::waitUntil([&] { return button->isVisible() && button->width() > 0; }));
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(t.view3d.quickWindow(), Qt::LeftButton, {}, centre.toPoint());
    EXPECT_TRUE(test::waitUntil([&] { return t.view->editStack.isEmpty(); }));
    // The count goes from 1 to 2: the button ended a second session, this time one level deep.
    EXPECT_EQ(done.count(), 2);
}

// The hit's position and normal are given in baked axes, the ray in document axes, so a wall
// facing the document's -y has the normal {0, 0, -1}. In the results kind 1 stands for the top and
// 2 for the bottom, and a wall adds an edge index to the half it was hit in.
TEST(Canvas3DSelection, FacesResolveToCapsOrWalls)
{
    Scene3D t;
    RectangleObject *flat = t.rect(QRectF(0, 0, 100, 100));
    RectangleObject *box = t.raised(QRectF(200, 0, 100, 100), 0, 200);
    test::processEvents();
    const QPointF o = t.view3d.bakeOrigin;
    // Turns a document point into baked axes: the height moves to the second place and the bake
    // origin comes off the plan coordinates.
    const auto baked = [&](double x, double y, double z) { return QVector3D(float(x - o.x()), float(z), float(y - o.y())); };
    // The box is 200 high, so its middle is at 100: a wall hit at 50 gives kind 2, one at exactly
    // 100 gives kind 1. In the last row the normal's upward part is 0.9, about 26 degrees from
    // vertical, so the surface counts as a cap although the ray comes from the side.
    const struct
    {
        const char *name;
        glm::dvec3 origin, dir;
        QVector3D pos, normal;
        DocumentObject *object;
        int kind;
        bool side;
    } cases[] = {
        {"the top of the extrusion", {250, 50, 1000}, {0, 0, -1}, baked(250, 50, 200), {0, 1, 0}, box, 1, false},
        {"no extrusion: always the top, even edge-on", {50, -1000, 0}, {0, 1, 0}, baked(50, 0, 0), {0, 0, -1}, flat, 1,
         false},
        {"a wall below half the height", {250, -1000, 50}, {0, 1, 0}, baked(250, 0, 50), {0, 0, -1}, box, 2, true},
        {"a wall at exactly half the height: the top half", {250, -1000, 100}, {0, 1, 0}, baked(250, 0, 100),
         {0, 0, -1}, box, 1, true},
        {"a wall without a normal: its cap", {250, -1000, 50}, {0, 1, 0}, baked(250, 0, 50), {0, 0, 0}, box, 2, false},
        {"a surface tilted less than 60 degrees: the cap", {250, -1000, 50}, {0, 1, 0}, baked(250, 0, 50),
         {0, 0.9f, -0.43589f}, box, 2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Viewport3D::FaceHit f;
        ASSERT_TRUE(t.view3d.resolveFaceHit(c.pos, c.normal, c.origin, c.dir, true, 1.0, f));
        EXPECT_EQ(f.object, c.object);
        EXPECT_EQ(f.kind, c.kind);
        // A cap leaves the edge index negative, so its sign tells walls from caps.
        EXPECT_EQ(f.edgeIndex >= 0, c.side);
        if (c.side) {
            // The hit's own normal is in document axes: -1 in y points back to the ray's start at
            // y = -1000. Both ends of the edge have y = 0 because the wall hit is the side of the
            // rectangle along y = 0.
            EXPECT_NEAR(f.normal.y, -1.0, 1e-9) << "the wall faces the viewer";
            EXPECT_EQ(f.runFirst, f.edgeIndex) << "a rectangle's side is one edge";
            EXPECT_NEAR(std::abs(f.edgePlanA.y()), 0.0, 1e-9);
            EXPECT_NEAR(std::abs(f.edgePlanB.y()), 0.0, 1e-9);
        }
    }
    Viewport3D::FaceHit none;
    EXPECT_FALSE(t.view3d.resolveFaceHit(baked(5000, 5000, 0), {0, 1, 0}, {5000, 5000, 100}, {0, 0, -1}, false, 1.0,
                                         none))
        << "nothing under the cursor";
    EXPECT_GE(t.view3d.gestures().face->chromeLift(), 2.0);
}

TEST(Canvas3DSelection, GreyedCategoriesAreRefusedAndRemembered)
{
    Scene3D t;
    auto *active = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
    auto *faded = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
    // With one layer active and the others translucent, the rectangle on the faded layer is drawn
    // but cannot be selected, while the one on the active layer stays selectable.
    t.doc.setActiveDesignLayer(active);
    RectangleObject *greyed = t.rect(QRectF(0, 0, 100, 100));
    greyed->designLayerLink().setLink(faded);
    RectangleObject *plain = t.rect(QRectF(200, 0, 100, 100));
    plain->designLayerLink().setLink(active);
    // The filter settings are one instance shared by the whole process, so the mode set here would
    // reach later tests if it were left on.
    CategoryFilterSettings::instance()->setMode(CategoryFilterSettings::DesignLayers,
                                                CategoryFilterSettings::ActiveAndTranslucentOthers);
    // A scope guard and not a last statement, because a failing ASSERT returns from the test
    // early. It is declared after t, so the mode is put back while the canvas still exists.
    const auto restore = qScopeGuard([] {
        CategoryFilterSettings::instance()->setMode(CategoryFilterSettings::DesignLayers,
                                                    CategoryFilterSettings::AllVisible);
    });
    test::processEvents();
    ASSERT_TRUE(t.view->isBandUnselectable(greyed->id()));
    EXPECT_EQ(t.leafAt(50, 50), nullptr);
    // The refused object is not returned as a hit, but its id is kept, so a caller can tell a
    // greyed object from empty space. It holds for one pick: the next one, on plain, clears it.
    EXPECT_EQ(t.view3d.blockedPickId(), greyed->id());
    EXPECT_EQ(t.leafAt(250, 50), plain);
    EXPECT_TRUE(t.view3d.blockedPickId().isNull()) << "the next pick forgets it";
    // Selecting plain first makes the refusal visible: with no modifier the click on the greyed
    // object empties the selection.
    t.view->setSelectedObjects({plain});
    t.click(50, 50);
    EXPECT_TRUE(t.selected().isEmpty()) << "a refused click is a click on empty space";
    // The box spans x from -10 to 390 and so wholly covers both rectangles; only the selectable
    // one comes back.
    t.box(QRectF(-10, -10, 400, 120), false);
    EXPECT_EQ(t.selected(), QList<DocumentObject *>{plain}) << "boxes pass greyed objects over";
}

// Covers hits that do not come straight from an object's own record. In the last check the ray
// starts at height 1000 and meets the owner at 0 after 1000 units, while the Qt hit at -500 is
// 1500 away, so the record wins over the id passed in.
TEST(Canvas3DSelection, QtPickHitsAndOwnerRecords)
{
    Scene3D t;
    RectangleObject *owner = t.rect(QRectF(1000, 0, 100, 100));
    // An extra record of a provider: not an object, it picks its owner.
    const UniqueId extra;
    Renderable2D *r = t.view->renderer.renderable(extra, true);
    QPainterPath p;
    p.addRect(0, 0, 100, 100);
    r->setWorldPath(p);
    r->hitOwnerId = owner->id();
    // The record gets a stroke, so the pick is made on its outline: (0, 50) lies on the left edge
    // of the path. The owner itself is at x = 1000, far from the ray.
    r->hasStroke = true;
    r->strokeColor = Qt::black;
    // The record was filled in by hand, not through a document edit, so the renderer has to be
    // told that it changed.
    t.view->renderer.touch(extra);
    EXPECT_EQ(t.leafAt(0, 50), owner) << "on the extra record's outline";
    // A converted model's node the Qt pick hit, found by no ray test.
    RectangleObject *model = t.rect(QRectF(5000, 5000, 10, 10));
    const QVector3D at = t.view3d.bakedFromDoc(3000, 3000, 0);
    EXPECT_EQ(t.view3d.resolvePickedLeaf(true, at, {3000, 3000, 1000}, {0, 0, -1}, 1.0, model->id().toString()), model);
    EXPECT_EQ(t.view3d.resolvePickedLeaf(false, at, {3000, 3000, 1000}, {0, 0, -1}, 1.0, model->id().toString()),
              nullptr)
        << "without a Qt hit the id is not read";
    EXPECT_EQ(t.view3d.resolvePickedLeaf(true, at, {3000, 3000, 1000}, {0, 0, -1}, 1.0, QStringLiteral("junk")), nullptr);
    // A nearer record hit wins over the Qt pick's point beneath it.
    EXPECT_EQ(t.view3d.resolvePickedLeaf(true, t.view3d.bakedFromDoc(1050, 50, -500), {1050, 50, 1000}, {0, 0, -1},
                                         1.0, model->id().toString()),
              owner);
}

TEST(Canvas3DSelection, MalformedBoxesChangeNothing)
{
    Scene3D t;
    RectangleObject *a = t.rect(QRectF(0, 0, 100, 100));
    test::processEvents();
    // A well-formed ray: six numbers, from height 1000 straight down in baked axes. The others
    // spoil one thing each: the direction's length, a coordinate's value, its type, or the number
    // of values.
    const QVariantList good{0.0, 1000.0, 0.0, 0.0, -1.0, 0.0};
    const QVariantList zero{0.0, 1000.0, 0.0, 0.0, 0.0, 0.0};
    const QVariantList nan{0.0, 1000.0, std::nan(""), 0.0, -1.0, 0.0};
    const QVariantList text{0.0, 1000.0, QStringLiteral("x"), 0.0, -1.0, 0.0};
    const QVariantList shortRay{0.0, 1000.0, 0.0};
    const struct
    {
        const char *name;
        QVariantList rays;
    } cases[] = {
        {"three corners", {good, good, good}},
        {"five corners", {good, good, good, good, good}},
        {"a corner ray of no length", {good, good, zero, good}},
        {"a coordinate that is not a number", {good, nan, good, good}},
        {"a coordinate that is text", {good, good, good, text}},
        {"a corner of three values", {shortRay, good, good, good}},
        {"not lists at all", {1, 2, 3, 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // a is selected and no modifier is passed, so an accepted box that found nothing would
        // clear it. The selection surviving shows that the box was refused as a whole, even when
        // only one corner is bad.
        t.view->setSelectedObjects({a});
        t.view3d.marqueeSelect(c.rays, false, 0);
        EXPECT_EQ(t.selected(), QList<DocumentObject *>{a});
    }
    // Four rays through one point make a box with no sides: it selects
    // nothing, which with no modifier clears.
    t.view3d.marqueeSelect({good, good, good, good}, false, 0);
    EXPECT_TRUE(t.selected().isEmpty());
}

// The pick keeps an index of the records' bounds between clicks; a record
// moved, lifted, added or removed since must be found where it now is on
// the very next click, while the hidden 3D view bakes nothing.
TEST(Canvas3DSelection, TheNextPickSeesEditsSinceTheLast)
{
    Scene3D t;
    RectangleObject *a = t.rect(QRectF(0, 0, 100, 100));
    RectangleObject *b = t.rect(QRectF(0, 0, 100, 100));
    RectangleObject *gone = t.rect(QRectF(800, 0, 100, 100));
    test::processEvents();
    ASSERT_EQ(t.leafAt(50, 50), a) << "a tie: the earlier record";
    ASSERT_EQ(t.leafAt(850, 50), gone);

    // The two change in different ways on purpose: a moves in plan and b only in height. At (50,
    // 50) b must be found alone, and at (450, 50) a, whose old place must no longer answer.
    a->setLocation({400, 0, 0});
    b->setLocation({0, 0, 300});
    test::processEvents();
    EXPECT_EQ(t.leafAt(450, 50), a) << "moved in place";
    EXPECT_EQ(t.leafAt(50, 50), b) << "the one left at the old place";
    b->setLocation({0, 0, 0});
    // Both are back over the same plan area, a now at 300 and b at 0, so a is the nearer one; its
    // place at 400 is empty again.
    a->setLocation({0, 0, 300});
    test::processEvents();
    EXPECT_EQ(t.leafAt(50, 50), a) << "lifted above the other";
    EXPECT_EQ(t.leafAt(450, 50), nullptr);

    // The id is copied first, because gone is not to be used once the object is removed.
    const UniqueId goneId = gone->id();
    t.doc.removeObject(goneId);
    RectangleObject *added = t.rect(QRectF(1200, 0, 100, 100));
    test::processEvents();
    EXPECT_EQ(t.leafAt(850, 50), nullptr) << "removed";
    EXPECT_EQ(t.leafAt(1250, 50), added) << "added";
    t.box(QRectF(-10, -10, 120, 120), false);
    EXPECT_EQ(sorted(t.selected()), sorted({a, b})) << "the box walks the same index";
}

namespace {

// What an index holds, by id, in a fixed order: the order of the index
// itself is free.
std::vector<std::tuple<std::string, double, double, double, double, double, double, bool>>
indexContents(const std::vector<PickService::IndexEntry> &index)
{
    // The values are compared exactly, without a tolerance: a kept entry has to hold the very same
    // bounds and heights as one computed anew.
    std::vector<std::tuple<std::string, double, double, double, double, double, double, bool>> out;
    for (const PickService::IndexEntry &e : index)
        out.emplace_back(e.id.toString().toStdString(), e.x0, e.y0, e.x1, e.y1, e.zb, e.zt, e.quad);
    // Tuples sort by id first and then by the other fields, so an entry kept twice or left behind
    // after a removal still shows up as a difference between the lists.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// The index kept up from the renderer's log of added, edited and removed
// records picks and boxes exactly as one made afresh from the whole table,
// after every kind of edit; a second view over the same canvas makes its
// index again before each question.
TEST(Canvas3DSelection, TheKeptPickIndexAnswersAsAFreshOne)
{
    Scene3D t;
    // A second view on the same canvas, used only with its index thrown away first, so its answers
    // are those of an index built from the current records.
    Viewport3D fresh;
    fresh.setDocument(&t.doc);
    fresh.setSceneSource(t.view.get());
    // Runs before fresh is destroyed and while t still exists, also when an assertion returns
    // early.
    const auto cleanup = qScopeGuard([&] { fresh.setSceneSource(nullptr); });
    std::vector<RectangleObject *> grid;
    // A grid of 6 by 6 squares, 200 wide at steps of 300, so rays meet both shapes and gaps. Every
    // fourth one is 150 high, which gives the index entries of different heights.
    for (int i = 0; i < 36; ++i) {
        RectangleObject *r = t.rect(QRectF((i % 6) * 300.0, (i / 6) * 300.0, 200, 200));
        if (i % 4 == 0)
            r->setExtrudeHeight(150);
        grid.push_back(r);
    }
    t.line(QPointF(0, 100), QPointF(1700, 100));
    test::processEvents();

    std::vector<RectangleObject *> made;
    // The edits add up: each starts from what the ones before left, and the kept index is carried
    // through all of them. Their order matters, since one row removes the rectangle made two rows
    // earlier, and no row touches a grid entry that was already removed.
    const struct
    {
        const char *what;
        std::function<void()> edit;
    } edits[] = {
        {"nothing changed", [] {}},
        {"one added", [&] { made.push_back(t.rect(QRectF(50, 50, 100, 100))); }},
        {"one removed", [&] { t.doc.removeObject(grid[7]->id()); }},
        {"the last in the table removed", [&] {
             // made holds only rectangles still in the document, so the pointer is dropped
             // together with the object.
             t.doc.removeObject(made.back()->id());
             made.pop_back();
         }},
        {"moved and lifted", [&] {
             grid[3]->setLocation({950, 20, 400});
             grid[14]->setExtrudeHeight(600);
         }},
        {"added then removed before a pick", [&] {
             RectangleObject *r = t.rect(QRectF(400, 400, 50, 50));
             // Events run between the two steps, so the record is added and then removed while no
             // pick has asked the index in between.
             test::processEvents();
             t.doc.removeObject(r->id());
         }},
        {"several added and one removed", [&] {
             for (int k = 0; k < 5; ++k)
                 made.push_back(t.rect(QRectF(100.0 * k, 1900, 80, 80 + 10.0 * k)));
             t.doc.removeObject(grid[20]->id());
         }},
        {"removed and added at once", [&] {
             t.doc.removeObject(grid[0]->id());
             t.doc.removeObject(grid[35]->id());
             made.push_back(t.rect(QRectF(0, 0, 250, 250)));
         }},
        {"moved by a committed drag on a drawn plan", [&] {
             // Live tiles let the move patch the records in place.
             t.view->renderer.rebuildTiles(nullptr, 1.0, QRectF());
             const QList<UniqueId> ids{grid[9]->id(), grid[10]->id()};
             // The move reaches the canvas as a transform for these two ids, with no setLocation,
             // so the kept index has to learn of it from the records.
             t.view->onBulkRenderSuppress(true);
             t.view->onBulkRenderTransform(QTransform::fromTranslate(130, 60), ids);
             t.view->onBulkRenderSuppress(false);
             // Makes sure the move took the in-place path this row is for. A fatal assertion
             // leaves only the function it is in, here the lambda, so the comparisons below still
             // run after a failure.
             ASSERT_FALSE(t.view->renderer.inPlaceQueue.empty());
         }},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.what);
        e.edit();
        test::processEvents();
        fresh.parts().pick->invalidateIndex();
        // Comparing the contents first catches a wrong entry even where none of the sample rays or
        // boxes would reach it.
        ASSERT_EQ(indexContents(t.view3d.parts().pick->index(true)), indexContents(fresh.parts().pick->index(true)));
        // Sample points every 75 units, 24 across and 28 down. The row at y = 100 runs along the
        // line, and the last rows reach the rectangles added at y = 1900.
        for (double y = 25; y < 2100; y += 75)
            for (double x = 25; x < 1800; x += 75) {
                fresh.parts().pick->invalidateIndex();
                const glm::dvec3 o{x, y, 100000}, down{0, 0, -1};
                ASSERT_EQ(t.view3d.resolvePickedLeaf(false, {}, o, down, 1.0), fresh.resolvePickedLeaf(false, {}, o, down, 1.0))
                    << x << ", " << y;
            }
        for (const QRectF &r : {QRectF(-10, -10, 520, 520), QRectF(280, 280, 700, 1800), QRectF(-50, -50, 2000, 2200)})
            for (bool crossing : {false, true}) {
                t.box(r, crossing);
                // Both views change the one selection of the shared canvas, so the first answer is
                // copied before the second box replaces it.
                const QList<DocumentObject *> kept = t.selected();
                fresh.parts().pick->invalidateIndex();
                QVariantList rays;
                // The second view has a bake origin of its own, so its rays are built from that
                // one and not through t.box.
                const QPointF o = fresh.bakeOrigin;
                for (const QPointF &p : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()})
                    rays << QVariant(QVariantList{p.x() - o.x(), 100000, p.y() - o.y(), 0, -1, 0});
                fresh.marqueeSelect(rays, crossing, 0);
                // The lists are compared unsorted, so both views must also hand the objects over
                // in a way that leaves the canvas with the same order.
                EXPECT_EQ(kept, t.selected()) << "box " << r.x() << ", " << r.y() << (crossing ? " crossing" : "");
            }
    }
}

// Every entry of an index made afresh stands as high as what its record
// shows: a raised and extruded shape, a member placed by its group, an extra
// record through the owner it hands hits to, an orphan record on the ground.
TEST(Canvas3DSelection, AFreshIndexStandsEachRecordAtItsObjectsHeights)
{
    Scene3D t;
    RectangleObject *raised = t.raised(QRectF(0, 0, 100, 100), 200, 150);
    RectangleObject *flat = t.rect(QRectF(300, 0, 100, 100));
    LineObject *line = t.line(QPointF(0, 500), QPointF(400, 500));
    RectangleObject *member = t.raised(QRectF(600, 0, 100, 100), 50, 80);
    SceneGroup *group = t.group({member});
    // The group's height adds to its member's: the member stands at 50 and is 80 high, so with the
    // group at 300 its entry runs from 350 to 430.
    group->setLocation({0, 0, 300});
    const UniqueId extra, orphan;
    for (const UniqueId &id : {extra, orphan}) {
        Renderable2D *r = t.view->renderer.renderable(id, true);
        QPainterPath p;
        p.addRect(900, 0, 50, 50);
        r->setWorldPath(p);
        // extra takes the heights of raised, 200 to 350, although its path lies elsewhere in plan;
        // orphan has a null owner and so stays at 0.
        r->hitOwnerId = id == extra ? raised->id() : UniqueId::createNull();
        t.view->renderer.touch(id);
    }
    test::processEvents();
    const std::map<std::string, std::pair<double, double>> want = {
        {raised->id().toString().toStdString(), {200, 350}}, {flat->id().toString().toStdString(), {0, 0}},
        {line->id().toString().toStdString(), {0, 0}},       {member->id().toString().toStdString(), {350, 430}},
        {extra.toString().toStdString(), {200, 350}},        {orphan.toString().toStdString(), {0, 0}},
    };
    // The index is dropped and built twice, so a second build over the same records must give the
    // same heights as the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first index" : "made again");
        t.view3d.parts().pick->invalidateIndex();
        std::map<std::string, std::pair<double, double>> got;
        // Entries not named in want are skipped, but a named one that is missing leaves got
        // smaller and fails the comparison.
        for (const PickService::IndexEntry &e : t.view3d.parts().pick->index(true))
            if (want.count(e.id.toString().toStdString()))
                got[e.id.toString().toStdString()] = {e.zb, e.zt};
        EXPECT_EQ(got, want);
    }
}

// The highlight's mask: filled shapes put their caps (and walls when
// raised) into the fill mask, an outline without fill goes into the line
// mask as its segments, a sphere is a 13 × 19 point globe; the mask's
// signal tells only the change between nothing and something selected.
TEST(Canvas3DSelection, TheHighlightMaskHoldsWhatIsSelected)
{
    Scene3D t;
    t.view3d.resize(200, 150);
    t.view3d.show();
    RectangleObject *flat = t.rect(QRectF(0, 0, 100, 100));
    RectangleObject *raised = t.raised(QRectF(500, 0, 100, 100), 0, 300);
    LineObject *line = t.line({0, 1000}, {300, 1000});
    auto globe = std::make_unique<SphereObject>();
    globe->setCenter({2000, 0, 0});
    globe->setRadius(50);
    SphereObject *sphere = t.add(std::move(globe));
    test::processEvents();
    t.view3d.rebuildNow();
    SceneGeometry3D *fill = t.view3d.parts().selection->maskFill();
    SceneGeometry3D *lines = t.view3d.parts().selection->maskLine();
    ASSERT_TRUE(fill && lines);
    // Turns raw buffer sizes into element counts: 4 bytes for an index, the mesh stride for a
    // vertex.
    const auto count = [](const QByteArray &bytes, int size) { return bytes.size() / size; };
    // A cap is two triangles on 4 vertices, so 6 indices. Raising it adds a second cap and four
    // walls with 4 vertices of their own: 36 indices on 24 vertices. The globe's 13 by 19 points
    // make 12 × 18 quads, 1296 indices on 247 vertices. The last row is the sum of the others, so
    // selected shapes share nothing in the mask.
    const struct
    {
        const char *name;
        QList<DocumentObject *> selection;
        int fillIndices, fillVertices, lineIndices;
    } cases[] = {
        {"a flat filled rectangle: one cap", {flat}, 6, 4, 0},
        {"raised: two caps and four walls", {raised}, 6 + 6 + 4 * 6, 4 + 4 + 4 * 4, 0},
        {"a line: its one segment", {line}, 0, 0, 2},
        {"a sphere", {sphere}, 12 * 18 * 6, 13 * 19, 0},
        {"all of them", {flat, raised, line, sphere}, 6 + 36 + 1296, 4 + 24 + 247, 2},
    };
    QSignalSpy changed(&t.view3d, &Viewport3D::selectionMaskChanged);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        t.view->setSelectedObjects(c.selection);
        test::processEvents();
        EXPECT_TRUE(t.view3d.hasSelection());
        EXPECT_EQ(count(fill->indexData(), 4), c.fillIndices);
        EXPECT_EQ(count(fill->vertexData(), SceneGeometry3D::kMeshStride), c.fillVertices);
        EXPECT_EQ(count(lines->indexData(), 4), c.lineIndices);
    }
    // Five selections follow one another and none of them is empty, so only the first changes
    // whether something is selected.
    EXPECT_EQ(changed.count(), 1) << "from nothing to something, once";
    t.view->setSelectedObjects({});
    test::processEvents();
    EXPECT_FALSE(t.view3d.hasSelection());
    EXPECT_FALSE(fill->hasData());
    EXPECT_FALSE(lines->hasData());
    EXPECT_EQ(changed.count(), 2);
}

// A hidden view draws the mask of what was selected meanwhile when it is
// shown again, without making its drawing again for it.
TEST(Canvas3DSelection, AHiddenViewDrawsTheMaskWhenShownWithoutARebuild)
{
    Scene3D t;
    t.view3d.resize(200, 150);
    t.view3d.show();
    RectangleObject *flat = t.rect(QRectF(0, 0, 100, 100));
    test::processEvents();
    t.view3d.rebuildNow();
    SceneGeometry3D *fill = t.view3d.parts().selection->maskFill();
    ASSERT_TRUE(fill);
    t.view3d.hide();
    // Attached after the first rebuild, so a count of 0 at the end means that neither selecting
    // while hidden nor showing again made the drawing anew.
    QSignalSpy rebuilt(&t.view3d, &Viewport3D::rebuilt);
    t.view->setSelectedObjects({flat});
    test::processEvents();
    EXPECT_FALSE(fill->hasData()) << "not drawn while hidden";
    EXPECT_FALSE(t.view3d.parts().rebuilds->scheduled());
    t.view3d.show();
    test::processEvents();
    EXPECT_TRUE(t.view3d.hasSelection());
    // Six indices are the two triangles of the flat rectangle's cap: the mask was filled on
    // showing, from the selection made while hidden.
    EXPECT_EQ(fill->indexData().size() / 4, 6);
    EXPECT_FALSE(t.view3d.parts().rebuilds->scheduled());
    EXPECT_EQ(rebuilt.count(), 0);
}

// A drag committed on a plan that has drawn moves its records in place of
// their tiles; the 3D view bakes them again where they now lie.
TEST(Canvas3DSelection, ADragCommittedOnADrawnPlanMovesTheBake)
{
    Scene3D t;
    t.view3d.resize(200, 150);
    t.view3d.show();
    RectangleObject *a = t.rect(QRectF(0, 0, 200, 200));
    t.rect(QRectF(1000, 1000, 200, 200));
    test::processEvents();
    t.view3d.rebuildNow();
    // Reads the cache anew on each call, since a rebuild may replace the entry. at() throws if the
    // object has no baked entry, so a missing one cannot pass as a centre at zero.
    const auto center = [&] { return t.view3d.parts().bake->cache().entries.at(a->id()).boundsCenter; };
    const QVector3D before = center();
    // Live tiles, as after the plan's first frame.
    t.view->renderer.rebuildTiles(nullptr, 1.0, QRectF());
    t.doc.openTransaction("Move");
    // The new location is set while rendering is suppressed, and the transform then carries the
    // drawn record by the same 130, 60, so object and record agree when the transaction is
    // committed.
    t.view->onBulkRenderSuppress(true);
    a->setLocation({130, 60, 0});
    t.view->onBulkRenderSuppress(false);
    t.view->onBulkRenderTransform(QTransform::fromTranslate(130, 60), {a->id()});
    // Checked before the commit and the event run, while the in-place move is still waiting;
    // without it the test could pass through an ordinary rebuild of the record.
    ASSERT_FALSE(t.view->renderer.inPlaceQueue.empty());
    t.doc.commitTransaction();
    test::processEvents();
    // The record's bounds are checked before the 3D rebuild, which tells a record that did not
    // move from a bake that did not follow it.
    EXPECT_EQ(t.view->renderer.renderable(a->id(), false)->worldBounds, QRectF(130, 60, 200, 200));
    t.view3d.rebuildNow();
    const QVector3D after = center();
    // Baked space: x is the document's x, z its y.
    EXPECT_NEAR(after.x() - before.x(), 130, 1e-3);
    EXPECT_NEAR(after.z() - before.z(), 60, 1e-3);
}
