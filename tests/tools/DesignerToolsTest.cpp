/*
 * Tests the tools that move the origin of an asset or object in 2D and 3D, link two picked
 * objects, and highlight a solid's plan shape under the pointer. Objects are prepared in
 * setUpStep; the action then runs inside expectStep, which is given the name of the undo step it
 * should leave, or nullptr when it should leave none. The 2D origin tool is driven through a
 * canvas view or direct mouse events, the others by direct calls. Case tables share one document
 * and one tool within a test, so what one case leaves behind reaches the next.
 */
#include "tools/DesignerTools.h"

#include "ops/AssetOrigin.h"
#include "ops/DrawingOps.h"
#include "ops/RiggingOps.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/SceneObject3D.h"

#include "tests/tools/CanvasToolFixture.h"
#include "tests/tools/ToolTestSupport.h"

#include <QSignalSpy>

#include <numbers>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kPi = std::numbers::pi;

// Compared word for word with the error the tool raises, so a change of wording has to be made in
// both places.
const QString kNoAsset =
    QStringLiteral("Set Origin: select a placed asset (an Actor) first, or use this tool inside the Asset Editor.");

// A symbol spanning (0, 0)–(1000, 500) in its own coordinates and two
// placements of it, one turned and scaled.
class SetOrigin2DTest : public CanvasToolFixture
{
protected:
    // At zoom 0.1 a pixel covers 10 units, so the 1000 by 500 symbol measures 100 by 50 px on
    // screen and its anchors stay far enough apart for a click to reach one of them. The base
    // SetUp runs first, as the lines after it use the view.
    void SetUp() override
    {
        CanvasToolFixture::SetUp();
        view->camera.zoom = 0.1;
        view->camera.center = QPointF(20000, 10000);
        setUpStep([&] {
            asset = doc.addObject<Asset>();
            auto *part = Ops::drawRectangle(&doc, {0, 0}, {1000, 500});
            // Lies wholly inside the first rectangle, so it leaves the asset's bounds alone but
            // gives an origin move a second child to shift.
            auto *small = Ops::drawRectangle(&doc, {100, 100}, {300, 200});
            asset->childObjects().addLink(part);
            asset->childObjects().addLink(small);
            plain = doc.addObject<Actor>();
            plain->assetDef().setLink(asset);
            plain->setLocation({20000, 10000, 0});
            turned = doc.addObject<Actor>();
            turned->assetDef().setLink(asset);
            turned->setLocation({-5000, 3000, 0});
            // With a quarter turn and doubled scale, a shift along the symbol's axes differs from
            // the same shift on the plan. A correction that ignored the instance's own transform
            // would pass for the plain actor and fail here.
            turned->setRotation({0, 0, kPi / 2});
            turned->setScale({2, 2, 1});
            partId = part->id();
        });
        tool.activate(&doc);
    }

    // Where a part's origin lands on the plan through an instance.
    QPointF placed(const Actor *actor) { return actor->localToWorld(locationOf(partId)); }
    // Looks the part up by id on each call, so values taken before and after a step both come from
    // the document as it then stands.
    QPointF locationOf(const UniqueId &id)
    {
        const glm::dvec3 l = byId<SceneObject>(id)->location();
        return {l.x, l.y};
    }

    SetOrigin2DTool tool;
    Asset *asset = nullptr;
    Actor *plain = nullptr;
    Actor *turned = nullptr;
    UniqueId partId;
};

} // namespace

// Both modes put the asset's zero point at its centre. Mode 0 also moves the placements to make up
// for it, so the drawing stays put on the plan; mode 1 leaves the placements alone, so the drawing
// moves.
TEST_F(SetOrigin2DTest, ClickNearTheCentreAnchorMovesTheOrigin)
{
    struct Case
    {
        const char *name;
        int mode;
        bool instancesStay;
    };
    const Case cases[] = {{"Move Origin", 0, true}, {"Move Contents", 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tool.setInsertionMode(c.mode);
        view->setSelectedObjects({plain});
        view->setActiveTool(&tool);
        ASSERT_TRUE(tool.anchorsValid);
        // Anchor 4 is the middle of the bounds: the actor at (20000, 10000) plus half of 1000 by
        // 500 gives (20500, 10250).
        EXPECT_EQ(tool.anchorsWorld[4], QPointF(20500, 10250));
        tool.previewPath(view->camera.zoom); // as the canvas paints it
        // Taken before the step, since afterwards both the part and the actor may have moved.
        const QPointF plainBefore = placed(plain), turnedBefore = placed(turned);
        const glm::dvec3 plainAt = plain->location(), turnedAt = turned->location();
        expectStep("Set Origin", [&] {
            // 5 px off the anchor, within its 9 px reach.
            drawtest::hover(*view, px({20500, 10250}) + QPoint(3, 4));
            EXPECT_EQ(tool.hoveredAnchor, 4);
            drawtest::click(*view, px({20500, 10250}) + QPoint(3, 4));
        });
        // The exact half sizes show that the click snapped to the anchor. Taken as it fell, 3 and
        // 4 px off at 10 units per pixel, it would have left the bounds 30 and 40 units out.
        EXPECT_EQ(AssetOrigin::localBounds(asset), QRectF(-500, -250, 1000, 500));
        if (c.instancesStay) {
            for (auto [actor, before] : {std::pair{plain, plainBefore}, std::pair{turned, turnedBefore}}) {
                // For the plain actor the part moves by (-500, -250) inside the asset and the
                // actor by (500, 250), which cancel out. The tolerance allows for rounding in the
                // turned actor's rotation.
                EXPECT_NEAR(placed(actor).x(), before.x(), 1e-6);
                EXPECT_NEAR(placed(actor).y(), before.y(), 1e-6);
            }
            EXPECT_NEAR(tool.originPoint.x(), 20500, 1e-6) << "the origin cross follows";
        } else {
            // Exact comparison is right here, because a placement that is left alone keeps its
            // very numbers.
            EXPECT_EQ(plain->location(), plainAt);
            EXPECT_EQ(turned->location(), turnedAt);
            EXPECT_NEAR(placed(plain).x(), plainBefore.x() - 500, 1e-6) << "the drawing shifts";
        }
        // Puts the symbol back before the next mode. Without it the second case would start from
        // an asset already centred on its origin, and the anchor would no longer be at (20500,
        // 10250).
        doc.undo();
        view->setActiveTool(nullptr);
    }
}

// The tool needs a selection of exactly one actor. Each other selection must raise one error,
// leave no undo step and show no origin.
TEST_F(SetOrigin2DTest, WithoutOneActorTheClickIsRefused)
{
    auto *loose = rectAt(0, 0, 10, 10);
    const struct
    {
        const char *name;
        QList<DocumentObject *> selection;
    } cases[] = {{"nothing", {}}, {"two actors", {plain, turned}}, {"not an actor", {loose}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view->setSelectedObjects(c.selection);
        view->setActiveTool(&tool);
        // A new spy for each case, so the count covers this click alone.
        QSignalSpy errors(&tool, &Tool::errorRaised);
        // The same point is a valid anchor when the plain actor is selected, so the refusal comes
        // from the selection and not from where the click falls.
        expectStep(nullptr, [&] { drawtest::click(*view, px({20500, 10250})); });
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.first().first().toString(), kNoAsset);
        EXPECT_FALSE(tool.originValid);
        view->setActiveTool(nullptr);
    }
}

TEST_F(SetOrigin2DTest, PreviewFollowsTheActorAndKeepsItsScreenSize)
{
    tool.setSelection({plain});
    // The selection is not set again after this move, so the tool has to notice the document
    // change by itself.
    setUpStep([&] { plain->setLocation({21000, 10000, 0}); });
    EXPECT_EQ(tool.originPoint, QPointF(21000, 10000)) << "moving the actor moves the preview";
    // Anchor 8 is the far corner of the bounds: (21000, 10000) plus (1000, 500).
    EXPECT_EQ(tool.anchorsWorld[8], QPointF(22000, 10500));

    // An asset with nothing of any size: origin, no anchors; a click sets
    // the origin at the clicked point (asset editor coordinates).
    Asset *empty = nullptr;
    setUpStep([&] { empty = doc.addObject<Asset>(); });
    tool.setSelection({});
    tool.setEditedAsset(empty);
    EXPECT_TRUE(tool.originValid);
    EXPECT_FALSE(tool.anchorsValid);
    for (double scale : {0.5, 2.0}) {
        const QRectF r = tool.previewPath(scale).boundingRect();
        // The path is in plan units, so its size has to shrink as the scale grows: 56 units at
        // scale 0.5 and 14 at scale 2 both come to 28 px.
        EXPECT_NEAR(r.width(), 28 / scale, 1e-9) << "the cross is 14 px each way at any zoom";
    }
    // The edited asset wins over a selected actor.
    tool.setSelection({plain});
    EXPECT_EQ(tool.targetAsset(), empty);
    // With an edited asset the tool works in that asset's own coordinates, so the point comes back
    // unchanged. Going through the selected actor would have given (21007, 10008).
    EXPECT_EQ(tool.toWorld({7, 8}), QPointF(7, 8));
}

TEST_F(SetOrigin2DTest, InsideTheAssetEditorTheToolWorksWithoutASelection)
{
    tool.setEditedAsset(asset);
    tool.previewPath(1.0);
    // The event carries just the button. The point the tool acts on is passed separately as the
    // second argument, so the empty positions do no harm.
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton, {});
    expectStep("Set Origin", [&] { EXPECT_TRUE(tool.mousePressEvent(&left, {1000, 0}, &doc)); });
    // The corner at (1000, 0) becomes the new zero, so X runs from -1000 to 0 while Y keeps its
    // range of 0 to 500.
    EXPECT_EQ(AssetOrigin::localBounds(asset), QRectF(-1000, 0, 1000, 500));
    // A click on the current origin changes nothing.
    expectStep(nullptr, [&] { EXPECT_TRUE(tool.mousePressEvent(&left, {0, 0}, &doc)); });
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::RightButton, Qt::RightButton, {});
    // The point is the one the left button was just accepted at, so it is the button that makes
    // the tool decline the event.
    EXPECT_FALSE(tool.mousePressEvent(&right, {0, 0}, &doc));
}

namespace {

class SetOrigin3DTest : public ToolTestBase
{
protected:
    SetOriginTool tool;
};

} // namespace

// The pivot is the picked point measured from the old location along the mesh's own axes. It comes
// out the same in both modes; what the mode decides is whether the location follows the pick.
TEST_F(SetOrigin3DTest, OriginMovesWhileTheGeometryStays)
{
    struct Case
    {
        const char *name;
        int mode;
        double rotationZ;
        glm::dvec3 pick;
        glm::dvec3 location;
        glm::dvec3 pivot;
    };
    // In the turned case the pick lies (0, 10, 5) from the location. Undoing the quarter turn
    // about Z takes that to (10, 0, 5), the expected pivot.
    const Case cases[] = {
        {"mesh, origin moved", 0, 0.0, {1010, 0, 0}, {1010, 0, 0}, {10, 0, 0}},
        {"mesh, contents moved", 1, 0.0, {1010, 0, 0}, {1000, 0, 0}, {10, 0, 0}},
        {"turned mesh, origin moved", 0, kPi / 2, {1000, 10, 5}, {1000, 10, 5}, {10, 0, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject3D *mesh = nullptr;
        // Each case gets a new mesh, so a pivot set by one case does not add to the next.
        setUpStep([&] {
            mesh = doc.addObject<SceneObject3D>();
            mesh->setLocation({1000, 0, 0});
            mesh->setRotation({0, 0, c.rotationZ});
        });
        tool.originMode = c.mode;
        expectStep("Set Origin", [&] { tool.applyOriginAtWorldPoint(mesh, c.pick, &doc); });
        expectVec(mesh->location(), c.location);
        expectVec(mesh->pivotOffset(), c.pivot);
    }
}

// These objects take up the move in their members: the container goes to the pick and its members
// shift the opposite way, so the geometry keeps its world position.
TEST_F(SetOrigin3DTest, GroupsAndPairsShiftTheirMembers)
{
    RectangleObject *inside = nullptr;
    SceneGroup *group = nullptr;
    RectangleObject *planShape = nullptr;
    ComputedGeometryObject *pair = nullptr;
    setUpStep([&] {
        inside = rect({100, 0, 0});
        group = groupOf({1000, 0, 0}, {inside});
        planShape = rect({0, 0, 0});
        planShape->setExtrudeHeight(500);
        pair = ComputedGeometryObject::wrap(planShape, &doc);
        pair->setLocation({0, 5000, 0});
    });
    tool.originMode = 0;
    expectStep("Set Origin", [&] { tool.applyOriginAtWorldPoint(group, {1200, 0, 0}, &doc); });
    expectVec(group->location(), {1200, 0, 0});
    // The group moved by 200, so the member goes from 100 to 100 - 200 = -100. Its world X is
    // still 1200 - 100 = 1100.
    expectVec(inside->location(), {-100, 0, 0});
    expectVec(worldOf(inside), {1100, 0, 0});

    const glm::dvec3 meshLocation = pair->threeD()->location();
    expectStep("Set Origin", [&] { tool.applyOriginAtWorldPoint(pair, {50, 5000, 0}, &doc); });
    expectVec(pair->location(), {50, 5000, 0});
    // The pair moved 50 along X, so its plan shape steps back by 50 inside it.
    expectVec(planShape->location(), {-50, 0, 0});
    expectVec(pair->threeD()->location(), meshLocation); // rebuilt, not moved
}

TEST_F(SetOrigin3DTest, ParametricAnd2DObjectsAreRefused)
{
    HoistObject *hoist = nullptr;
    RectangleObject *flat = nullptr;
    setUpStep([&] {
        hoist = Ops::placeHoist(&doc, {0, 0}, 10000, std::nullopt, 0.0);
        flat = rect({0, 0, 0});
    });
    ASSERT_NE(hoist, nullptr);
    // The hoist stands for parametric geometry and the rectangle, which has no extrusion, for 2D.
    // Both must give the same message and leave no step.
    for (SceneObject *object : std::initializer_list<SceneObject *>{hoist, flat}) {
        QSignalSpy errors(&tool, &Tool::errorRaised);
        expectStep(nullptr, [&] { tool.applyOriginAtWorldPoint(object, {10, 0, 0}, &doc); });
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.first().first().toString(),
                  QStringLiteral("Set Origin can't move this object's origin — its geometry is parametric or 2D and "
                                 "is derived from its placement."));
    }
    SceneObject3D *mesh = nullptr;
    setUpStep([&] { mesh = doc.addObject<SceneObject3D>(); });
    // A pick on the mesh's current origin, a null object and a null document must all return
    // without an undo step.
    expectStep(nullptr, [&] {
        tool.applyOriginAtWorldPoint(mesh, {0, 0, 0}, &doc);
        tool.applyOriginAtWorldPoint(nullptr, {5, 0, 0}, &doc);
        tool.applyOriginAtWorldPoint(mesh, {5, 0, 0}, nullptr);
    });
}

// --- connections and Boolean 3D

namespace {

class ConnectionsToolTest : public ToolTestBase
{
protected:
    // Makes a 1000 by 1000 square with one corner at the given point. The type link matters most,
    // since the tool compares types before it connects.
    RectangleObject *typed(const glm::dvec3 &at, const QString &type)
    {
        RectangleObject *r = nullptr;
        setUpStep([&] {
            r = doc.addObject<RectangleObject>();
            r->setCorner2({1000, 1000, 0});
            r->setLocation(at);
            r->objectTypeLink().setLink(objectTypeNamed(&doc, type));
        });
        return r;
    }

    ConnectionsTool tool;
};

} // namespace

TEST_F(ConnectionsToolTest, TwoPicksOfOneTypeConnectAtTheirNearestKeyPoints)
{
    RectangleObject *a = typed({0, 0, 0}, QStringLiteral("Box Truss"));
    RectangleObject *b = typed({3000, -300, 0}, QStringLiteral("Box Truss"));
    expectStep(nullptr, [&] { EXPECT_EQ(tool.pickObject(a, &doc), QStringLiteral("Select second object")); });
    expectStep("Connect Objects", [&] { EXPECT_EQ(tool.pickObject(b, &doc), QStringLiteral("Connected")); });
    const std::vector<Connection *> links = connectionsOfType(doc, QStringLiteral("end-to-end"));
    ASSERT_EQ(links.size(), 1u);
    // The direction follows the order of the clicks: the first pick is the from side, the second
    // the to side.
    EXPECT_EQ(links.front()->fromObject().linkedObject(), a);
    EXPECT_EQ(links.front()->toObject().linkedObject(), b);
    expectVec(links.front()->fromPoint(), {1000, 0, 0});
    expectVec(links.front()->toPoint(), {0, 1000, 0});
    EXPECT_TRUE(tool.firstPick.isNull());

    // The stored link runs from a to b, yet picking b first must find it as well. Each refusal
    // also clears the first pick, so the next round starts clean.
    for (auto [first, second] : {std::pair{a, b}, std::pair{b, a}}) {
        tool.pickObject(first, &doc);
        expectStep(nullptr, [&, second = second] {
            EXPECT_EQ(tool.pickObject(second, &doc), QStringLiteral("Objects are already connected"));
        });
        EXPECT_TRUE(tool.firstPick.isNull());
    }
}

// Picking the same object twice keeps the first pick, so the user can go on, while a type mismatch
// drops it and the next click begins a new pair.
TEST_F(ConnectionsToolTest, RefusalsAndRestarts)
{
    RectangleObject *truss = typed({0, 0, 0}, QStringLiteral("Box Truss"));
    RectangleObject *pipe = typed({5000, 0, 0}, QStringLiteral("Scaffold Pipe"));
    RectangleObject *other = typed({9000, 0, 0}, QStringLiteral("Box Truss"));
    tool.pickObject(truss, &doc);
    EXPECT_EQ(tool.pickObject(truss, &doc), QStringLiteral("Pick a different object"));
    EXPECT_EQ(tool.firstPick, truss->id()) << "the first pick stays";
    EXPECT_EQ(tool.pickObject(pipe, &doc), QStringLiteral("Objects are not compatible (different types)"));
    EXPECT_TRUE(tool.firstPick.isNull());
    EXPECT_EQ(tool.pickObject(pipe, &doc), QStringLiteral("Select second object")) << "the next pick starts over";

    // A first pick deleted before the second click.
    tool.resetPicks();
    tool.pickObject(truss, &doc);
    // The tool remembers the first pick by id. Once the object is gone, the next pick has to count
    // as a first one instead of being joined to nothing.
    setUpStep([&] { doc.removeObjects({truss->id()}); });
    EXPECT_EQ(tool.pickObject(other, &doc), QStringLiteral("Select second object"));
    EXPECT_EQ(tool.firstPick, other->id());
    tool.deactivate();
    EXPECT_TRUE(tool.firstPick.isNull());
    // A null object or null document gives an empty message and must not start a pair.
    EXPECT_EQ(tool.pickObject(nullptr, &doc), QString());
    EXPECT_EQ(tool.pickObject(other, nullptr), QString());
    EXPECT_TRUE(tool.firstPick.isNull());
}

TEST(Boolean3DTool, HighlightsThePlanShapeOfTheHoveredSolid)
{
    // This test has no fixture, so it registers the document types itself before making a
    // document.
    registerDocumentTypes();
    Document doc;
    auto *shape = doc.addObject<RectangleObject>();
    shape->setCorner2({1000, 2000, 0});
    shape->setLocation({100, 200, 750});
    shape->setExtrudeHeight(3000);
    auto *pair = ComputedGeometryObject::wrap(shape, &doc);
    ASSERT_NE(pair, nullptr);
    auto *mesh = doc.addObject<SceneObject3D>();

    Boolean3DTool tool;
    tool.activate(&doc);
    QSignalSpy changes(&tool, &Tool::previewChanged);
    // The order of the rows matters, since each is compared with the hover left by the one before.
    // Going from the solid to its plan shape counts as a change although the highlight looks the
    // same, and so does going from the mesh to empty space.
    const struct
    {
        const char *name;
        DocumentObject *object;
        QRectF highlight;
        // The elevation is the Z of the plan shape's location, 750. The 3000 extrusion does not
        // enter into it.
        double elevation;
        int changes;
    } cases[] = {
        {"a generated solid shows its plan shape", pair, QRectF(100, 200, 1000, 2000), 750, 1},
        {"the same object again changes nothing", pair, QRectF(100, 200, 1000, 2000), 750, 0},
        {"the plan shape itself", shape, QRectF(100, 200, 1000, 2000), 750, 1},
        {"a plain mesh gives no highlight", mesh, QRectF(), 0, 1},
        {"empty space clears it", nullptr, QRectF(), 0, 1},
        {"empty space again changes nothing", nullptr, QRectF(), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        changes.clear();
        tool.setHoverObject(c.object);
        EXPECT_EQ(tool.hoverHighlightPath().boundingRect(), c.highlight);
        EXPECT_DOUBLE_EQ(tool.hoverHighlightElevation(), c.elevation);
        EXPECT_EQ(changes.count(), c.changes);
    }
    // Hovers the solid again before deleting it, because the table ended with nothing hovered and
    // the removal would have had nothing to drop.
    tool.setHoverObject(pair);
    doc.removeObjects({pair->id(), shape->id()});
    EXPECT_EQ(tool.hoverShape, nullptr) << "removal drops the hovered shape";
    EXPECT_TRUE(tool.hoverHighlightPath().isEmpty());
    EXPECT_EQ(tool.insertionModes().size(), 3);
    EXPECT_EQ(tool.insertionModes().at(2).label, QStringLiteral("Intersection"));
}
