// Reshape grips in 3D: which grips each selection gets, and that a grip
// drag edits the document in exactly one labelled step, a click or a
// refused edit in none.
#include "ops/DrawingOps.h"
#include "ops/SolidOps.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SoftGoodsObject.h"
#include "view3d/BakePipeline.h"
#include "view3d/Reshape3D.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include "tests/scene/data/RigTestFixtures.h"
#include "tests/tools/ToolTestSupport.h"

#include <QVariantMap>

using namespace VRO;
using namespace VRO::testing;

namespace {

// The canvas as far as grips go: its records and its select mode.
struct Source : QObject
{
    Scene2DRenderer renderer;
    // A test clears this to take the canvas out of select mode.
    bool selecting = true;
    bool inSelectMode() const { return selecting; }
};

// Ids read "reshape:type:index", and the middle field is kept: "reshape:v:2" gives "v". The order
// of the grips is kept too, so comparing two lists also checks their sequence.
QStringList gripTypes(const QVariantList &grips)
{
    QStringList types;
    for (const QVariant &g : grips)
        types.append(g.toMap().value(QStringLiteral("id")).toString().section(QLatin1Char(':'), 1, 1));
    return types;
}

class Viewport3DReshapeTest : public ToolTestBase
{
protected:
    void SetUp() override
    {
        view.setDocument(&doc);
        view.setSceneSource(&source);
    }
    // Hands the selection straight to the view, as a change of selection on the source would.
    void select(const QList<DocumentObject *> &objects) { view.onSourceSelectionChanged(objects); }
    // Rays straight down onto the plan point; baked space is y up.
    void press(const QString &id, double x, double y) { view.reshapePress(id, x, 10000, y, 0, -1, 0, 5, 5); }
    void drag(double x, double y) { view.reshapeDrag(x, 10000, y, 0, -1, 0, 1.0, 6, 6); }
    // A side view along +x at height z, for the height grip.
    void dragAtHeight(double z) { view.reshapeDrag(-5000, z, 50, 1, 0, 0, 1.0, 6, 6); }

    // Declared ahead of the view that is pointed at it, so it outlives the view.
    Source source;
    Viewport3D view;
};

} // namespace

TEST_F(Viewport3DReshapeTest, EachSelectionGetsItsGrips)
{
    RectangleObject *flat = nullptr, *other = nullptr;
    ComputedGeometryObject *solid = nullptr;
    setUpStep([&] {
        flat = rect({0, 0, 0});
        other = rect({500, 0, 0});
        solid = Ops::pushPull(&doc, Ops::drawRectangle(&doc, {1000, 0}, {1100, 100}), 300);
    });
    ASSERT_NE(solid, nullptr);
    const QStringList four = {QStringLiteral("v"), QStringLiteral("v"), QStringLiteral("v"), QStringLiteral("v")};
    const QStringList fourEdges(4, QStringLiteral("e"));
    const QStringList flatGrips = four + fourEdges;
    // The order is part of what is checked: corners, edges, then the "tv", "te" and "zv" grips,
    // four of each. That makes 20 in all, with the first "zv" at index 16.
    const QStringList solidGrips = flatGrips + QStringList(4, QStringLiteral("tv")) + QStringList(4, QStringLiteral("te"))
                                   + QStringList(4, QStringLiteral("zv"));
    const struct
    {
        const char *name;
        QList<DocumentObject *> selection;
        QStringList grips;
    } cases[] = {
        {"one flat rectangle", {flat}, flatGrips},
        {"an extruded pair", {solid}, solidGrips},
        {"two objects", {flat, other}, {}},
        {"nothing", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        select(c.selection);
        EXPECT_EQ(gripTypes(view.reshapeHandles()), c.grips);
        EXPECT_EQ(view.reshapeActive(), !c.grips.isEmpty());
    }
    select({solid});
    const QVariantList grips = view.reshapeHandles();
    // The first "zv" grip. Its y is the height, as baked space is y up, and half of the solid's
    // 300 gives 150.
    const QVariantMap height = grips[16].toMap();
    EXPECT_EQ(height.value(QStringLiteral("kind")).toInt(), 1) << "height grips are diamonds";
    EXPECT_NEAR(height.value(QStringLiteral("y")).toFloat(), 150.0f, 1e-3) << "at half height";

    // The mode changes before the next selection, and the flat rectangle that had eight grips
    // above now has none.
    source.selecting = false;
    select({flat});
    EXPECT_TRUE(view.reshapeHandles().isEmpty()) << "grips only in select mode";
}

// The limit counts the whole selection, not just the objects with a rig point: one light among 299
// rectangles keeps its grip, and among 300 it loses it.
TEST_F(Viewport3DReshapeTest, RigPointGripsStopBeyondThreeHundredObjects)
{
    LightingDevice *light = nullptr;
    QList<DocumentObject *> many;
    setUpStep([&] {
        light = doc.addObject<LightingDevice>();
        for (int i = 0; i < 300; ++i)
            many.append(rect({200.0 * i, 0, 0}));
    });
    select({light, many[0]});
    // In a selection of two the rectangle adds no grips of its own, so the light's single one is
    // left.
    EXPECT_EQ(gripTypes(view.reshapeHandles()), QStringList{QStringLiteral("rc")});
    QList<DocumentObject *> upTo300 = many.mid(0, 299);
    upTo300.append(light);
    select(upTo300);
    EXPECT_EQ(gripTypes(view.reshapeHandles()), QStringList{QStringLiteral("rc")});
    // The list now holds all 300 rectangles and the light, one more than the limit.
    many.append(light);
    ASSERT_EQ(many.size(), 301);
    select(many);
    EXPECT_TRUE(view.reshapeHandles().isEmpty());
    EXPECT_FALSE(view.reshapeActive());
}

TEST_F(Viewport3DReshapeTest, AGripDragIsOneLabelledStepAndAClickIsNone)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    select({r});
    // The object is looked up again by this id after a step, instead of going on with the earlier
    // pointer.
    const UniqueId id = r->id();

    // expectStep takes the label of the one step the code must leave; a null label means that it
    // must leave none.
    expectStep(nullptr, [&] {
        press(QStringLiteral("reshape:v:2"), 100, 100);
        EXPECT_EQ(view.gestures().reshape->kind(), ReshapeKind::Vertex);
        EXPECT_FALSE(view.gestures().reshape->transactionOpen()) << "nothing opens at the press";
        view.reshapeRelease();
    });
    expectStep("Edit Vertex", [&] {
        press(QStringLiteral("reshape:v:2"), 100, 100);
        // The first drag opens the transaction and the second goes on in it, so both come out as
        // one step at the release, with the last position.
        drag(130, 120);
        EXPECT_TRUE(view.gestures().reshape->transactionOpen());
        drag(150, 160);
        view.reshapeRelease();
    });
    auto *edited = byId<RectangleObject>(id);
    ASSERT_NE(edited, nullptr);
    // A corner is relative to the object's location, so the sum is checked: the edit may change
    // either part as long as the corner ends up at (150, 160).
    EXPECT_EQ(edited->location() + edited->corner2(), glm::dvec3(150, 160, 0)) << "the corner went where dragged";
    EXPECT_EQ(view.gestures().reshape->kind(), ReshapeKind::None);

    select({edited});
    const glm::dvec3 before = edited->corner1();
    expectStep(nullptr, [&] {
        // Edge 3 is the left one, from (0, 0) to (0, 100), pressed at its middle. Dragging it to x
        // = -40 moves that side while the gesture is still open.
        press(QStringLiteral("reshape:e:3"), 0, 50);
        drag(-40, 50);
        EXPECT_EQ(edited->location().x + edited->corner1().x, -40) << "the edge follows";
        // The edit has already reached the document at this point, so the cancel has to take it
        // back as well as end the gesture.
        view.reshapeCancel();
    });
    EXPECT_EQ(edited->corner1(), before) << "a cancelled drag leaves nothing";
    // A rectangle has corners 0 to 3. An index beyond them must not start a gesture, and neither
    // must the id without an index further down.
    expectStep(nullptr, [&] { press(QStringLiteral("reshape:v:9"), 0, 0); });
    EXPECT_EQ(view.gestures().reshape->kind(), ReshapeKind::None) << "no such vertex";
    expectStep(nullptr, [&] { press(QStringLiteral("reshape:v"), 0, 0); });
    EXPECT_EQ(view.gestures().reshape->kind(), ReshapeKind::None) << "not of the grammar";
}

TEST_F(Viewport3DReshapeTest, TheHeightGripClampsAtTheBase)
{
    ComputedGeometryObject *solid = nullptr;
    setUpStep([&] { solid = Ops::pushPull(&doc, Ops::drawRectangle(&doc, {0, 0}, {100, 100}), 300); });
    ASSERT_NE(solid, nullptr);
    select({solid});
    SceneObject2D *shape = solid->twoD();
    ASSERT_NE(shape, nullptr);
    // The height is kept on the solid's 2D shape and not on the solid, so the shape is the one
    // looked up after each drag.
    const UniqueId shapeId = shape->id();
    expectStep("Change Height", [&] {
        // The grip at half height, pressed from the side.
        view.reshapePress(QStringLiteral("reshape:zv:0"), -5000, 150, 50, 1, 0, 0, 5, 5);
        // A failed ASSERT here leaves just the lambda; the checks after expectStep still run.
        ASSERT_EQ(view.gestures().reshape->kind(), ReshapeKind::Height);
        // The height follows the pointer's travel from the press: 400 - 150 = 250 on top of 300
        // gives 550, although the grip itself sits at half height.
        dragAtHeight(400);
        EXPECT_NEAR(byId<SceneObject2D>(shapeId)->extrudeHeight(), 550, 1e-9);
        // A travel of -1150 would give 300 - 1150 = -850. The height stops at 0.001 instead, so
        // the solid keeps a little thickness and never turns over.
        dragAtHeight(-1000);
        view.reshapeRelease();
    });
    EXPECT_NEAR(byId<SceneObject2D>(shapeId)->extrudeHeight(), 0.001, 1e-12);
}

TEST_F(Viewport3DReshapeTest, InsertsAndRemovalsThatTheObjectRefusesLeaveNoStep)
{
    RectangleObject *r = nullptr;
    PolylineObject *line = nullptr;
    setUpStep([&] {
        r = rect({0, 0, 0});
        line = Ops::drawPolyline(&doc, {{0, 0}, {1000, 0}, {1000, 1000}}, false);
    });
    ASSERT_NE(line, nullptr);
    select({r});
    expectStep(nullptr, [&] { view.reshapeInsert(QStringLiteral("reshape:e:0"), 50, 10000, 0, 0, -1, 0); });
    // The removal acts on the hovered grip, so a corner has to be hovered first; otherwise the
    // refusal would prove nothing about corners.
    view.reshapeHover(QStringLiteral("reshape:v:0"));
    expectStep(nullptr, [&] { EXPECT_FALSE(view.reshapeRemoveHovered()) << "a rectangle's corners stay"; });

    select({line});
    // The polyline is flat, and "te" belongs to the grips of an extruded solid. The same point
    // with "e" is accepted just below, so the grip's type is what is refused.
    expectStep(nullptr, [&] { view.reshapeInsert(QStringLiteral("reshape:te:0"), 500, 10000, 0, 0, -1, 0); });
    const UniqueId id = line->id();
    expectStep("Insert Vertex", [&] { view.reshapeInsert(QStringLiteral("reshape:e:0"), 500, 10000, 0, 0, -1, 0); });
    // Three points and the inserted one make four handles.
    EXPECT_EQ(byId<PolylineObject>(id)->editHandles().size(), 4);
}

// A drape run from (0, 0) to (10000, 0) and a pipe centred on (0, 20000),
// 3000 up, along x: a dragged end lands on the pipe's chord below the pointer.
TEST_F(Viewport3DReshapeTest, ASoftGoodsEndDragsOntoAPipeInOneStep)
{
    SoftGoodsObject *run = nullptr;
    RigMemberObject *pipe = nullptr;
    setUpStep([&] {
        run = doc.addObject<SoftGoodsObject>();
        run->buildChildren(&doc);
        run->setRunEnds({0, 0}, {10000, 0});
        pipe = makePipe(&doc, 10000, 500, {0, 20000, 3000});
    });
    const UniqueId runId = run->id();
    const UniqueId pipeId = pipe->id();
    select({run});
    ASSERT_EQ(gripTypes(view.reshapeHandles()), (QStringList{QStringLiteral("sg"), QStringLiteral("sg")}));
    // Kept to compare with after the cancelled drag, which must restore both ends exactly.
    const QList<QPointF> ends = run->planEndpointsWorld();
    ASSERT_EQ(ends.size(), 2);

    expectStep(nullptr, [&] {
        press(QStringLiteral("reshape:sg:1"), 10000, 0);
        EXPECT_EQ(view.gestures().reshape->kind(), ReshapeKind::SoftGoodsEnd);
        view.reshapeRelease();
    });
    expectStep(nullptr, [&] {
        press(QStringLiteral("reshape:sg:0"), 0, 0);
        // Only 300 from the pipe's chord, so the cancel is tried where the pipe is close by and
        // not just over empty floor.
        drag(3000, 19700);
        view.reshapeCancel();
    });
    EXPECT_EQ(byId<SoftGoodsObject>(runId)->planEndpointsWorld(), ends) << "a cancelled drag leaves the run";
    // The ends are numbered 0 and 1, so 2 names nothing and starts no gesture.
    expectStep(nullptr, [&] { press(QStringLiteral("reshape:sg:2"), 0, 0); });
    EXPECT_EQ(view.gestures().reshape->kind(), ReshapeKind::None) << "a run has two ends";

    select({byId<SoftGoodsObject>(runId)});
    expectStep("Resize Soft Goods", [&] {
        press(QStringLiteral("reshape:sg:1"), 10000, 0);
        // First a step 10000 away from the pipe, then one 200 beside its chord. The result depends
        // on the last one, and both belong to one step.
        drag(9000, 10000);
        drag(3000, 20200);
        view.reshapeRelease();
    });
    auto *edited = byId<SoftGoodsObject>(runId);
    ASSERT_NE(edited, nullptr);
    const QList<QPointF> moved = edited->planEndpointsWorld();
    ASSERT_EQ(moved.size(), 2);
    EXPECT_NEAR(moved[0].x(), 0, 1e-6) << "the other end stays";
    EXPECT_NEAR(moved[0].y(), 0, 1e-6);
    // The end keeps the pointer's x, while its y goes from 20200 to the chord at 20000.
    EXPECT_NEAR(moved[1].x(), 3000, 1e-6);
    EXPECT_NEAR(moved[1].y(), 20000, 1e-6) << "on the chord, not at the pointer";
    // Landing on the pipe also has to make it the host of the dragged end, while the end that
    // stayed still has none.
    ASSERT_NE(edited->endHost(1), nullptr);
    EXPECT_EQ(edited->endHost(1)->id(), pipeId);
    EXPECT_EQ(edited->endHost(0), nullptr);
}

TEST_F(Viewport3DReshapeTest, ARigPointDragHangsAHoistOnAPipeInOneStep)
{
    HoistObject *hoist = nullptr;
    RigMemberObject *pipe = nullptr;
    setUpStep([&] {
        pipe = makePipe(&doc, 10000, 500, {0, 0, 3000});
        hoist = doc.addObject<HoistObject>();
        hoist->setLocation({5000, 8000, 4000});
    });
    const UniqueId hoistId = hoist->id();
    const UniqueId pipeId = pipe->id();
    select({hoist});
    ASSERT_EQ(gripTypes(view.reshapeHandles()), QStringList{QStringLiteral("rc")});
    const glm::dvec3 chainEnd = hoist->chainEnd();
    // Nothing holds the chain yet, so a connection found at the end was made by the drag.
    ASSERT_EQ(hoist->hangingConnection(), nullptr);

    expectStep(nullptr, [&] {
        press(QStringLiteral("reshape:rc:0"), 5000, 8000);
        EXPECT_EQ(view.gestures().reshape->kind(), ReshapeKind::RigPoint);
        view.reshapeRelease();
    });
    expectStep(nullptr, [&] {
        press(QStringLiteral("reshape:rc:0"), 5000, 8000);
        // Close enough to the pipe to matter: the cancel must leave neither a moved chain end nor
        // a connection behind.
        drag(5000, 200);
        view.reshapeCancel();
    });
    EXPECT_EQ(byId<HoistObject>(hoistId)->chainEnd(), chainEnd) << "a cancelled drag leaves the chain";
    EXPECT_EQ(byId<HoistObject>(hoistId)->hangingConnection(), nullptr);
    expectStep(nullptr, [&] { press(QStringLiteral("reshape:rc:1"), 5000, 8000); });
    EXPECT_EQ(view.gestures().reshape->kind(), ReshapeKind::None) << "one point only";

    select({byId<HoistObject>(hoistId)});
    expectStep("Move Connection Point", [&] {
        press(QStringLiteral("reshape:rc:0"), 5000, 8000);
        drag(5000, 4000);
        // The pointer ends 200 beside the pipe, which runs along y = 0, so the point has to land
        // at (4000, 0).
        drag(4000, 200);
        view.reshapeRelease();
    });
    auto *hung = byId<HoistObject>(hoistId);
    ASSERT_NE(hung, nullptr);
    const Connection *connection = hung->hangingConnection();
    ASSERT_NE(connection, nullptr) << "the chain end took the pipe";
    const DocumentObject *from = connection->fromObject().linkedObject();
    const DocumentObject *to = connection->toObject().linkedObject();
    // Either side of the connection may be the pipe; the test does not fix which one.
    EXPECT_TRUE((from && from->id() == pipeId) || (to && to->id() == pipeId));
    const std::vector<RigConnectionPoint> points = hung->rigConnectionPoints();
    // Has to stop here on an empty list, as front() below needs an element.
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points.front().position.x, 4000, 1e-6);
    EXPECT_NEAR(points.front().position.y, 0, 1e-6) << "on the chord, not at the pointer";
}

// A rig point step that the geometry refuses (the ray along the drag
// plane) edits nothing, so it costs no scene rebuild and opens no step; a
// step that moves the point rebuilds.
TEST_F(Viewport3DReshapeTest, ARefusedRigPointStepRebuildsNothing)
{
    HoistObject *hoist = nullptr;
    setUpStep([&] {
        hoist = doc.addObject<HoistObject>();
        hoist->setLocation({5000, 8000, 4000});
    });
    select({hoist});
    // Looking straight down, the point drags in its horizontal plane.
    press(QStringLiteral("reshape:rc:0"), 5000, 8000);
    ASSERT_EQ(view.gestures().reshape->kind(), ReshapeKind::RigPoint);
    // The step names and the rebuild count are read after the press, so whatever the press itself
    // did is not put down to the drag.
    const QStringList steps = doc.undoStackNames();
    int rebuilds = view.parts().bake->stats().rebuilds;
    // This ray is level, as its direction has no part along the baked y axis, so it has no single
    // crossing with the horizontal drag plane and gives no new position.
    view.reshapeDrag(5000, 4000, 8000, 1, 0, 0, 1.0, 6, 6);
    EXPECT_EQ(view.parts().bake->stats().rebuilds, rebuilds) << "a ray along the plane";
    EXPECT_EQ(doc.undoStackNames(), steps);
    drag(4000, 200);
    // Asks for more rebuilds than before and not for an exact number, so a move may cost more than
    // one.
    EXPECT_GT(view.parts().bake->stats().rebuilds, rebuilds) << "a step that moves the point rebuilds";
    view.reshapeCancel();
}
