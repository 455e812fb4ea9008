/*
 * Checks push/pull and boolean operations on a document by measuring what they leave behind: the
 * world-space triangles, their bounds and volume, and which objects still exist. Operands are
 * built inside setUpStep, and the call under test mostly runs inside expectStep, which is given
 * the step's label for a call that succeeds and nullptr for one that is refused. Helpers hand back
 * ids instead of pointers, so a test looks its objects up again after a step or an undo. Expected
 * numbers come from axis-aligned boxes and can be worked out by hand.
 */
#include "ops/SolidOps.h"

#include "ops/DrawingOps.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/rig/SceneObject3D.h"

#include "tests/ops/OpsTestSupport.h"
#include "tests/scene/data/SelfListingGroups.h"
#include "tests/scene/data/TriangleSoupFixtures.h"

#include <limits>
#include <numbers>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Operands come in two kinds: pushBox makes a push/pull pair with a flat half and a solid half,
// while meshBox makes a bare mesh object. The tests feed both to the same boolean calls and read
// either back through worldSoupOf.
class SolidOpsTest : public OpsTest
{
protected:
    // A push/pull box; returns the pair's id and, through `parts`, the ids of
    // the pair and its two halves.
    UniqueId pushBox(const QPointF &a, const QPointF &b, double height, QList<UniqueId> *parts = nullptr)
    {
        // The id lives outside the lambda because ASSERT_NE returns from the lambda alone. If
        // pushPull gives null, the test is marked failed but pushBox still returns, with the id as
        // it was constructed.
        UniqueId id;
        setUpStep([&] {
            auto *shape = Ops::drawRectangle(&doc, a, b);
            ComputedGeometryObject *pair = Ops::pushPull(&doc, shape, height);
            ASSERT_NE(pair, nullptr);
            id = pair->id();
            if (parts)
                *parts = {pair->id(), pair->twoD()->id(), pair->threeD()->id()};
        });
        return id;
    }

    // The corners lo and hi are in the mesh's own space; location, rotation (radians) and scale
    // are set on the object and leave the vertices as they are. With the defaults the object is
    // not turned, moved or resized, so the corners are world coordinates too.
    UniqueId meshBox(const glm::dvec3 &lo, const glm::dvec3 &hi, const glm::dvec3 &location = {},
                     const glm::dvec3 &rotation = {}, const glm::dvec3 &scale = {1, 1, 1})
    {
        UniqueId id;
        setUpStep([&] {
            auto *mesh = doc.addObject<SceneObject3D>();
            mesh->setMesh(box(lo, hi), {});
            mesh->setLocation(location);
            mesh->setRotation(rotation);
            mesh->setScale(scale);
            id = mesh->id();
        });
        return id;
    }

    // The vertices come back in world space, and a group gives those of its members. Tests can
    // therefore compare places without knowing how an object stores its transform.
    std::vector<glm::dvec3> worldSoupOf(const UniqueId &id) { return Ops::gatherSolidSoup(byId<SceneObject>(id)); }

    static std::pair<glm::dvec3, glm::dvec3> boundsOf(const std::vector<glm::dvec3> &soup)
    {
        // The bounds start inside out so that the first vertex replaces both. An empty soup
        // returns them unchanged, with lo at 1e300 above hi at -1e300, so a vanished mesh cannot
        // pass for a box of the expected size.
        glm::dvec3 lo(1e300), hi(-1e300);
        for (const glm::dvec3 &v : soup) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
        return {lo, hi};
    }
};

} // namespace

// Each case pushes its own two boxes, since the undo at the end of the loop takes back the boolean
// and not the boxes. Those of earlier cases stay in the document, so the checks go by id and do
// not count objects.
TEST_F(SolidOpsTest, BooleansOfTwoBoxesHaveTheRightVolumeAndPlace)
{
    struct Case
    {
        const char *name;
        Ops::BooleanOp op;
        // The overlap spans x 50..100 and counts once in the union: 1,000,000 + 1,000,000 -
        // 500,000 = 1,500,000, which is 150 * 100 * 100.
        double volume;
        glm::dvec3 lo, hi;
    };
    // A spans x 0..100, B x 50..150; both 100 deep and 100 high.
    const Case cases[] = {
        {"union", Ops::Union, 150.0 * 100 * 100, {0, 0, 0}, {150, 100, 100}},
        {"difference is A minus B", Ops::Difference, 50.0 * 100 * 100, {0, 0, 0}, {50, 100, 100}},
        {"intersection", Ops::Intersection, 50.0 * 100 * 100, {50, 0, 0}, {100, 100, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<UniqueId> aParts, bParts;
        const UniqueId a = pushBox({0, 0}, {100, 100}, 100, &aParts);
        const UniqueId b = pushBox({50, 0}, {150, 100}, 100, &bParts);
        // Sort keys that would put B first play no part.
        byId<DocumentObject>(a)->setSortKey("z");
        // Were the keys to decide the order, the difference would become B minus A and span x
        // 100..150 instead of 0..50. The operand order is that of the list passed in.
        byId<DocumentObject>(b)->setSortKey("a");
        UniqueId resultId;
        expectStep("Boolean 3D", [&] {
            SceneObject3D *result =
                Ops::booleanSolids(&doc, {byId<SceneObject>(a), byId<SceneObject>(b)}, c.op);
            ASSERT_NE(result, nullptr);
            resultId = result->id();
        });
        auto *result = byId<SceneObject3D>(resultId);
        const std::vector<glm::dvec3> world = worldSoupOf(resultId);
        // The volume is signed, so a mesh with its triangles wound inside out would give the
        // negated number and fail. The tolerance grows with the volume: 1.5 for the union's
        // 1,500,000.
        EXPECT_NEAR(signedVolume(world), c.volume, 1e-6 * c.volume);
        const auto [lo, hi] = boundsOf(world);
        expectVec(lo, c.lo, 1e-6);
        expectVec(hi, c.hi, 1e-6);
        // The result is placed at the centre of its bounds, (75, 50, 50) for the union, and not at
        // the first operand's location. Its mesh data is therefore relative to that centre.
        expectVec(result->location(), (c.lo + c.hi) * 0.5, 1e-6);
        // The result is a box again: every drawn edge runs along one of its
        // 12 edges, none across a flat face.
        const std::vector<glm::dvec3> &edges = result->meshEdges();
        EXPECT_FALSE(edges.empty());
        // The edges are a flat list in which two neighbouring points make one edge. An odd count
        // would let edges[i + 1] read past the end, so this check has to stop the test.
        ASSERT_EQ(edges.size() % 2, 0u);
        for (std::size_t i = 0; i < edges.size(); i += 2) {
            // Adding the location alone gives world points because the result is expected to carry
            // no rotation or scale.
            const glm::dvec3 a = edges[i] + result->location(), b = edges[i + 1] + result->location();
            // Counts the axes on which both ends share a coordinate that is also a bound of the
            // box. For the union, the edge (0,0,0) to (150,0,0) shares y and z and scores 2. A
            // leftover seam (50,0,100) to (50,100,100) shares x too, but 50 is no bound, so it
            // scores 1 and fails.
            int sharedBounds = 0;
            for (int axis = 0; axis < 3; ++axis) {
                const bool same = std::abs(a[axis] - b[axis]) < 1e-6;
                const bool extreme = std::abs(a[axis] - c.lo[axis]) < 1e-6 || std::abs(a[axis] - c.hi[axis]) < 1e-6;
                sharedBounds += same && extreme ? 1 : 0;
            }
            EXPECT_GE(sharedBounds, 2) << "edge from " << a.x << "," << a.y << "," << a.z << " to " << b.x << ","
                                       << b.y << "," << b.z << " crosses a face";
        }
        for (const UniqueId &id : aParts + bParts)
            EXPECT_EQ(doc.objectById(id), nullptr) << "pairs and both halves are consumed";
        // One undo has to bring back both pairs and all four halves, since the removal of the
        // operands belongs to the same step as the new solid.
        doc.undo();
        for (const UniqueId &id : aParts + bParts)
            EXPECT_NE(doc.objectById(id), nullptr);
    }
}

TEST_F(SolidOpsTest, OperandsCombineWhereTheyStand)
{
    // A unit cube scaled 100, turned a quarter about Z and moved; B is a
    // box at the origin. In world terms both span x 0..100 and y 0..100.
    const UniqueId a = meshBox({0, 0, 0}, {1, 1, 1}, {100, 0, 0}, {0, 0, std::numbers::pi / 2}, {100, 100, 100});
    const UniqueId b = meshBox({50, 0, 0}, {150, 100, 50});
    SceneObject3D *result = Ops::booleanSolids(&doc, {byId<SceneObject>(a), byId<SceneObject>(b)}, Ops::Union);
    ASSERT_NE(result, nullptr);
    const std::vector<glm::dvec3> world = worldSoupOf(result->id());
    // B's half over x 50..100 lies wholly inside A, so only its part over x 100..150 adds
    // anything: 1,000,000 + 250,000.
    EXPECT_NEAR(signedVolume(world), 100.0 * 100 * 100 + 50.0 * 100 * 50, 1e-3);
    const auto [lo, hi] = boundsOf(world);
    expectVec(lo, {0, 0, 0}, 1e-6);
    expectVec(hi, {150, 100, 100}, 1e-6);
}

// The group's two boxes span x 0..10 and 20..30 and do not touch; the third spans 5..25 and
// bridges them. The rectangle stands between the operands in the list to show that it is passed
// over without spoiling the call.
TEST_F(SolidOpsTest, GroupsJoinAsOneOperandAndGoWithAllTheirMembers)
{
    const UniqueId first = meshBox({0, 0, 0}, {10, 10, 10});
    const UniqueId second = meshBox({20, 0, 0}, {30, 10, 10});
    const UniqueId third = meshBox({5, 0, 0}, {25, 10, 10});
    UniqueId groupId;
    setUpStep([&] {
        auto *group = doc.addObject<SceneGroup>();
        for (const UniqueId &id : {first, second}) {
            // Membership is stored at both ends, the group listing the child and the child naming
            // its group, so a group built by hand has to set both links.
            group->childrenLink().addLink(doc.objectById(id));
            byId<SceneObject>(id)->parentGroupLink().setLink(group);
        }
        groupId = group->id();
    });
    UniqueId shapeId;
    setUpStep([&] { shapeId = Ops::drawRectangle(&doc, {0, 0}, {5, 5})->id(); });
    SceneObject3D *result = nullptr;
    expectStep("Boolean 3D", [&] {
        result = Ops::booleanSolids(
            &doc, {byId<SceneObject>(groupId), byId<SceneObject>(shapeId), byId<SceneObject>(third)}, Ops::Union);
    });
    ASSERT_NE(doc.objectById(shapeId), nullptr) << "a flat shape is no operand and stays";
    for (const UniqueId &id : {groupId, first, second, third})
        EXPECT_EQ(doc.objectById(id), nullptr);
}

// A boolean that yields no solid, or has fewer than two solids to work on, returns null and
// records no step. The operands stay as they were, which lets every case reuse the same box.
TEST_F(SolidOpsTest, UnusableBooleansChangeNothing)
{
    const UniqueId a = meshBox({0, 0, 0}, {10, 10, 10});
    const UniqueId far = meshBox({100, 0, 0}, {110, 10, 10});
    UniqueId empty;
    // This object never gets a mesh, so it has no triangles to offer and does not count as a
    // second solid.
    setUpStep([&] { empty = doc.addObject<SceneObject3D>()->id(); });
    const struct
    {
        const char *name;
        QList<UniqueId> ids;
        Ops::BooleanOp op;
    } cases[] = {
        {"disjoint intersection", {a, far}, Ops::Intersection},
        {"one solid and an empty mesh", {a, empty}, Ops::Union},
        {"a solid alone", {a}, Ops::Union},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<SceneObject *> objects;
        for (const UniqueId &id : c.ids)
            objects.append(byId<SceneObject>(id));
        expectStep(nullptr, [&] { EXPECT_EQ(Ops::booleanSolids(&doc, objects, c.op), nullptr); });
    }
    EXPECT_EQ(Ops::booleanSolids(nullptr, {}, Ops::Union), nullptr);
    // The lower-level functions keep the same rules when called directly: a fold over one solid is
    // not ok, and a commit without any geometry returns null.
    EXPECT_FALSE(Ops::foldSolids({box({0, 0, 0}, {1, 1, 1})}, Ops::Union).ok);
    expectStep(nullptr, [&] { EXPECT_EQ(Ops::commitBooleanSolid(&doc, {}, {}, {a}, nullptr, nullptr), nullptr); });
}

TEST_F(SolidOpsTest, PushPullSetsTheHeight)
{
    UniqueId circleId;
    setUpStep([&] { circleId = Ops::drawCircle(&doc, {0, 0}, 500)->id(); });
    UniqueId pairId;
    expectStep("Push/Pull", [&] { pairId = Ops::pushPull(&doc, byId<SceneObject2D>(circleId), 2000)->id(); });
    // The height is read from the solid's triangles and not from the shape's property, so a mesh
    // that was not rebuilt after the second push would show. The pair is looked up anew on each
    // call.
    auto heightOf = [&] {
        const auto [lo, hi] = boundsOf(worldSoupOf(pairId));
        return hi.z - lo.z;
    };
    EXPECT_NEAR(heightOf(), 2000.0, 1e-9);
    EXPECT_EQ(byId<SceneObject2D>(circleId)->parentGroupLink().linkedId(), pairId);

    ComputedGeometryObject *again = nullptr;
    // Pushing 500 after 2000 has to give 500; adding the two would give 2500.
    expectStep("Push/Pull", [&] { again = Ops::pushPull(&doc, byId<SceneObject2D>(circleId), 500); });
    EXPECT_EQ(again->id(), pairId) << "a second push/pull reuses the solid";
    EXPECT_NEAR(heightOf(), 500.0, 1e-9) << "the height is set, not added";
}

TEST_F(SolidOpsTest, NegativeDistanceMovesTheShapeDown)
{
    UniqueId shapeId;
    setUpStep([&] {
        auto *shape = Ops::drawRectangle(&doc, {0, 0}, {10, 10});
        shape->setLocation({5, 5, 1000});
        shapeId = shape->id();
    });
    UniqueId pairId;
    expectStep("Push/Pull", [&] { pairId = Ops::pushPull(&doc, byId<SceneObject2D>(shapeId), -300)->id(); });
    auto *shape = byId<SceneObject2D>(shapeId);
    EXPECT_EQ(shape->extrudeHeight(), 300.0);
    // The height is stored as a positive number and the sign goes into the place: 1000 - 300 =
    // 700. The solid then fills z 700..1000, its top on the plane where the shape was drawn. World
    // coordinates are compared because the shape now belongs to the pair.
    expectVec(worldLocation(shape), {5, 5, 700});
    const auto [lo, hi] = boundsOf(worldSoupOf(pairId));
    EXPECT_NEAR(lo.z, 700.0, 1e-9);
    EXPECT_NEAR(hi.z, 1000.0, 1e-9);
}

TEST_F(SolidOpsTest, RefusedPushPullChangesNothing)
{
    UniqueId circleId, lineId, groupedId, textId;
    setUpStep([&] {
        auto *text = doc.addObject<TextObject>();
        text->setWidth(0.0);
        text->setHeight(0.0);
        textId = text->id();
        circleId = Ops::drawCircle(&doc, {0, 0}, 50)->id();
        lineId = Ops::drawLine(&doc, {0, 0}, {10, 10})->id();
        auto *grouped = Ops::drawRectangle(&doc, {0, 0}, {10, 10});
        auto *group = doc.addObject<SceneGroup>();
        group->childrenLink().addLink(grouped);
        grouped->parentGroupLink().setLink(group);
        groupedId = grouped->id();
    });
    const struct
    {
        const char *name;
        UniqueId shape;
        // Zero is refused only where there is no solid yet. On a shape that already has one it is
        // a valid height, as ZeroOnAnExistingSolidEmptiesItsMesh shows.
        double distance;
    } cases[] = {
        {"zero on a fresh shape", circleId, 0.0},
        {"a line has no area", lineId, 100.0},
        {"infinite distance", circleId, std::numeric_limits<double>::infinity()},
        {"NaN distance", circleId, std::numeric_limits<double>::quiet_NaN()},
        {"a shape in a plain group", groupedId, 100.0},
        {"a text without a box", textId, 100.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The circle serves three cases in a row, which works because a refused call leaves it as
        // fresh as before.
        expectStep(nullptr, [&] { EXPECT_EQ(Ops::pushPull(&doc, byId<SceneObject2D>(c.shape), c.distance), nullptr); });
    }
    EXPECT_EQ(Ops::pushPull(&doc, nullptr, 10), nullptr);
}

// The group links here form loops, so a walk that did not remember where it had been would run
// forever or gather the box more than once.
TEST_F(SolidOpsTest, GroupsListingThemselvesGiveTheirSoupOnce)
{
    // The lowest rung (or the top) holds a box.
    const std::vector<glm::dvec3> single = worldSoupOf(meshBox({0, 0, 0}, {10, 10, 10}));
    ASSERT_FALSE(single.empty());
    for (const SelfListingShape &shape : kSelfListingShapes) {
        SCOPED_TRACE(shape.name);
        const UniqueId meshId = meshBox({0, 0, 0}, {10, 10, 10});
        UniqueId topId;
        setUpStep([&] {
            auto *top = doc.addObject<SceneGroup>();
            topId = top->id();
            SceneGroup *lowest =
                buildSelfListing(top, shape, [this] { return doc.addObject<SceneGroup>(); }, [](SceneGroup *) {});
            lowest->childrenLink().addLink(byId<SceneObject>(meshId));
        });
        // Vectors are compared element by element, so the vertices must match exactly in number,
        // order and value. A box gathered twice would double the length.
        EXPECT_EQ(worldSoupOf(topId), single);
    }
}

TEST_F(SolidOpsTest, ResultTakesTheFirstOperandsLayerAndType)
{
    const UniqueId a = meshBox({0, 0, 0}, {10, 10, 10});
    const UniqueId b = meshBox({5, 0, 0}, {15, 10, 10});
    DocumentObject *layerA = nullptr, *typeA = nullptr, *layerB = nullptr, *typeB = nullptr, *crew = nullptr;
    setUpStep([&] {
        layerA = doc.addDesignLayer(QStringLiteral("Set"));
        typeA = doc.addObjectType(QStringLiteral("Scenery"));
        layerB = doc.addDesignLayer(QStringLiteral("Rig"));
        typeB = doc.addObjectType(QStringLiteral("Truss"));
        crew = doc.addDepartment(QStringLiteral("Carpentry"));
        byId<SceneObject>(a)->designLayerLink().setLink(layerA);
        byId<SceneObject>(a)->objectTypeLink().setLink(typeA);
        byId<SceneObject>(b)->designLayerLink().setLink(layerB);
        byId<SceneObject>(b)->objectTypeLink().setLink(typeB);
    });
    // B's layer and type are made the active ones on purpose: a result that took them from the
    // document's current settings, or from the last operand, would show layerB and typeB. Neither
    // operand has a department, which leaves the active one to be used.
    doc.setActiveDesignLayer(layerB);
    doc.setActiveObjectType(typeB);
    doc.setActiveDepartment(crew);
    SceneObject3D *result = Ops::booleanSolids(&doc, {byId<SceneObject>(a), byId<SceneObject>(b)}, Ops::Union);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->designLayerLink().linkedObject(), layerA);
    EXPECT_EQ(result->objectTypeLink().linkedObject(), typeA);
    EXPECT_EQ(result->departmentLink().linkedObject(), crew) << "the department is the active one";
    expectVec(result->pivotOffset(), {0, 0, 0});
}

TEST_F(SolidOpsTest, NegativeDistanceMovesAgainstTheTurnedNormal)
{
    // Turned a quarter about X, the shape's normal is -Y.
    UniqueId shapeId;
    setUpStep([&] {
        auto *shape = Ops::drawRectangle(&doc, {0, 0}, {10, 10});
        shape->setLocation({5, 5, 1000});
        shape->setRotation({std::numbers::pi / 2, 0, 0});
        shapeId = shape->id();
    });
    expectStep("Push/Pull", [&] { ASSERT_NE(Ops::pushPull(&doc, byId<SceneObject2D>(shapeId), -300), nullptr); });
    auto *shape = byId<SceneObject2D>(shapeId);
    EXPECT_EQ(shape->extrudeHeight(), 300.0);
    // Moving -300 along the normal (0, -1, 0) adds 300 to y, so 5 becomes 305 while z stays at
    // 1000. A move down the world Z axis would have given z 700.
    expectVec(worldLocation(shape), {5, 305, 1000}, 1e-9);
}

// Pushing to zero is a real step that keeps the pair and its id; only the triangles go. The shape
// can still be reached through twoD, so it can be pushed again.
TEST_F(SolidOpsTest, ZeroOnAnExistingSolidEmptiesItsMesh)
{
    const UniqueId pairId = pushBox({0, 0}, {10, 10}, 100);
    expectStep("Push/Pull", [&] {
        ComputedGeometryObject *again = Ops::pushPull(&doc, byId<ComputedGeometryObject>(pairId)->twoD(), 0.0);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->id(), pairId);
    });
    EXPECT_EQ(byId<ComputedGeometryObject>(pairId)->twoD()->extrudeHeight(), 0.0);
    EXPECT_TRUE(worldSoupOf(pairId).empty());
}

// Inside a transaction the caller opened, a null result does not mean that nothing changed: the
// height of 100 is already set, and neither it nor the transaction is taken back. The caller has
// to decide between keeping and rolling back.
TEST_F(SolidOpsTest, RefusedWrapInsideACallersStepLeavesTheHeightToTheCaller)
{
    UniqueId groupedId;
    setUpStep([&] {
        auto *grouped = Ops::drawRectangle(&doc, {0, 0}, {10, 10});
        auto *group = doc.addObject<SceneGroup>();
        group->childrenLink().addLink(grouped);
        grouped->parentGroupLink().setLink(group);
        groupedId = grouped->id();
    });
    doc.openTransaction(QStringLiteral("Script"));
    EXPECT_EQ(Ops::pushPull(&doc, byId<SceneObject2D>(groupedId), 100), nullptr);
    EXPECT_TRUE(doc.hasActiveTransaction()) << "the caller's transaction stays open";
    EXPECT_EQ(byId<SceneObject2D>(groupedId)->extrudeHeight(), 100.0) << "the height change is the caller's";
    doc.rollbackTransaction();
}

TEST_F(SolidOpsTest, PivotOffsetsComeOffBeforeTheMeshIsPlaced)
{
    // A 10 box whose pivot sits at its base centre, turned a quarter about Z
    // and moved to x 100: drawn over x 95..105, y -5..5.
    UniqueId pivotedId;
    setUpStep([&] {
        auto *mesh = doc.addObject<SceneObject3D>();
        mesh->setMesh(box({0, 0, 0}, {10, 10, 10}), {});
        mesh->setPivotOffset({5, 5, 0});
        mesh->setLocation({100, 0, 0});
        mesh->setRotation({0, 0, std::numbers::pi / 2});
        pivotedId = mesh->id();
    });
    // Taking off the pivot (5, 5, 0) gives x and y -5..5, which the quarter turn leaves alike, and
    // the move then gives x 95..105. With the offset ignored, the box would turn about its corner
    // and end at x 90..100, y 0..10.
    const auto [lo, hi] = boundsOf(worldSoupOf(pivotedId));
    expectVec(lo, {95, -5, 0}, 1e-9);
    expectVec(hi, {105, 5, 10}, 1e-9);

    const UniqueId other = meshBox({100, -5, 0}, {120, 5, 10});
    SceneObject3D *result =
        Ops::booleanSolids(&doc, {byId<SceneObject>(pivotedId), byId<SceneObject>(other)}, Ops::Union);
    ASSERT_NE(result, nullptr);
    const auto [unionLo, unionHi] = boundsOf(worldSoupOf(result->id()));
    expectVec(unionLo, {95, -5, 0}, 1e-6);
    expectVec(unionHi, {120, 5, 10}, 1e-6);
    // The boxes overlap over x 100..105, so the union is one box from 95 to 120: 25 * 10 * 10 =
    // 2500.
    EXPECT_NEAR(signedVolume(worldSoupOf(result->id())), 25.0 * 10 * 10, 1e-6);
}
