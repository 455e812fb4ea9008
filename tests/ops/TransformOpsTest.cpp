/*
 * Checks moving, turning, scaling, copying, arraying and mirroring of selected objects, first on
 * plain points and groups, then on trusses with fixtures and hoists hung from them. The recurring
 * rule is that an object carried by another selected object, its group or its host, must move once
 * and not twice. Copies are held to a second rule: links between objects copied together must join
 * the copies, while the sources keep their own. Calls run inside expectStep, given the step's
 * label on success and nullptr on refusal. Results are mostly compared in world space, where a
 * double move shows as a wrong number.
 */
#include "ops/TransformOps.h"

#include "ops/RiggingOps.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/rig/HoistObject.h"

#include "tests/ops/OpsTestSupport.h"

#include <glm/gtc/constants.hpp>

#include <functional>
#include <limits>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Rotations are in radians throughout. A quarter turn about Z sends (x, y) to (-y, x), which keeps
// the expected coordinates whole numbers.
constexpr double kHalfPi = glm::half_pi<double>();

class TransformOpsTest : public OpsTest
{
protected:
    // The document creates and keeps the point; the caller just borrows the pointer. Tests call
    // this inside setUpStep, so that making the point is not part of the step under test.
    PointObject *point(const glm::dvec3 &at)
    {
        auto *p = doc.addObject<PointObject>();
        p->setLocation(at);
        return p;
    }
};

} // namespace

// Every refused call has to report failure, record no step and leave the objects alone. The cases
// cover a missing document, empty or locked selections, numbers that are not finite, scale factors
// of zero or below, array counts below one and mirror normals without a direction.
TEST_F(TransformOpsTest, RefusedCallsChangeNothingAndOpenNothing)
{
    PointObject *free = nullptr;
    PointObject *locked = nullptr;
    setUpStep([&] {
        free = point({10, 0, 0});
        locked = point({20, 0, 0});
        auto *layer = qobject_cast<DesignLayer *>(doc.addDesignLayer(QStringLiteral("Locked")));
        layer->setLocked(true);
        // The lock sits on the layer and not on the point, so the operations have to follow this
        // link to find out that the point may not be changed.
        locked->designLayerLink().setLink(layer);
    });
    const QList<DocumentObject *> one{free};
    const QList<DocumentObject *> lockedOnly{locked};
    using W = Ops::TransformSpace;
    struct Case
    {
        const char *name;
        // Operations that return copies have no success flag, so their cases turn a non-empty list
        // into true. One check then fits all of them.
        std::function<bool(Document *)> call; // true when the call reported success
    };
    const Case cases[] = {
        {"translate null document", [&](Document *) { return Ops::translate(nullptr, one, {1, 0, 0}, W::World); }},
        {"translate locked only", [&](Document *d) { return Ops::translate(d, lockedOnly, {1, 0, 0}, W::World); }},
        {"rotate locked only", [&](Document *d) { return Ops::rotate(d, lockedOnly, {0, 0, 1}, W::Local); }},
        {"scale locked only", [&](Document *d) { return Ops::scale(d, lockedOnly, {2, 2, 2}, W::World); }},
        {"translate empty", [&](Document *d) { return Ops::translate(d, {}, {1, 0, 0}, W::World); }},
        {"translate NaN", [&](Document *d) { return Ops::translate(d, one, {kNaN, 0, 0}, W::World); }},
        {"translate infinite local", [&](Document *d) { return Ops::translate(d, one, {0, kInf, 0}, W::Local); }},
        {"rotate NaN angle", [&](Document *d) { return Ops::rotate(d, one, {0, 0, kNaN}, W::World); }},
        {"rotate infinite pivot",
         [&](Document *d) { return Ops::rotate(d, one, {0, 0, 1}, W::World, glm::dvec3(kInf, 0, 0)); }},
        {"scale zero z", [&](Document *d) { return Ops::scale(d, one, {2, 2, 0}, W::World); }},
        {"scale negative y", [&](Document *d) { return Ops::scale(d, one, {2, -1, 2}, W::Local); }},
        {"scale NaN", [&](Document *d) { return Ops::scale(d, one, {kNaN, 1, 1}, W::World); }},
        {"scale NaN pivot", [&](Document *d) { return Ops::scale(d, one, {2, 2, 2}, W::World, glm::dvec3(0, kNaN, 0)); }},
        {"duplicate NaN offset", [&](Document *d) { return !Ops::duplicate(d, one, {kNaN, 0, 0}).isEmpty(); }},
        {"duplicate nothing", [&](Document *d) { return !Ops::duplicate(d, {}, {1, 0, 0}).isEmpty(); }},
        {"array count 0", [&](Document *d) { return !Ops::arrayLinear(d, one, {1, 0, 0}, 0).isEmpty(); }},
        {"array count -3", [&](Document *d) { return !Ops::arrayLinear(d, one, {1, 0, 0}, -3).isEmpty(); }},
        {"array infinite step", [&](Document *d) { return !Ops::arrayLinear(d, one, {kInf, 0, 0}, 2).isEmpty(); }},
        {"mirror zero normal", [&](Document *d) { return !Ops::mirror(d, one, {0, 0, 0}, {0, 0, 0}, false).isEmpty(); }},
        {"mirror NaN normal", [&](Document *d) { return !Ops::mirror(d, one, {0, 0, 0}, {kNaN, 1, 0}, true).isEmpty(); }},
        {"mirror infinite point",
         [&](Document *d) { return !Ops::mirror(d, one, {kInf, 0, 0}, {1, 0, 0}, false).isEmpty(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from true means that a call which never ran would fail the check below instead
        // of passing unnoticed.
        bool reported = true;
        expectStep(nullptr, [&] { reported = c.call(&doc); });
        EXPECT_FALSE(reported);
    }
    expectVec(free->location(), {10, 0, 0});
}

// Without a pivot, World treats the selection as one body about the mean of its locations, while
// Local turns or scales each object about its own origin. With points at x 0 and 100 the mean is x
// 50.
TEST_F(TransformOpsTest, WorldAndLocalTransformsPlaceObjectsAsOne)
{
    struct Case
    {
        const char *label;
        std::function<bool(Document *, const QList<DocumentObject *> &)> call;
        // For the World quarter turn, the points lie at -50 and +50 from the pivot along x and
        // swing to -50 and +50 along y, giving (50, -50) and (50, 50). The Local turn leaves both
        // locations alone and adds only the rotation.
        glm::dvec3 first, second;   // resulting "Location"s
        double turn;                // gained "Rotation".z
        // World scaling by 2 along x also doubles the distance from the pivot: 50 - 100 = -50 and
        // 50 + 100 = 150. Local scaling gives the same scale values but leaves the locations.
        glm::dvec3 scale;
    };
    using W = Ops::TransformSpace;
    // The case with W(7) passes a space value that is not a named one; it has to behave, and be
    // labelled, as World. It also gives an explicit pivot at the origin, so the point at x 100
    // swings to y 100 instead of turning about the mean.
    const Case cases[] = {
        {"Transform Rotate", [](Document *d, const auto &l) { return Ops::rotate(d, l, {0, 0, kHalfPi}, W::World); },
         {50, -50, 0}, {50, 50, 0}, kHalfPi, {1, 1, 1}},
        {"Transform Rotate (Local)",
         [](Document *d, const auto &l) { return Ops::rotate(d, l, {0, 0, kHalfPi}, W::Local); }, {0, 0, 0},
         {100, 0, 0}, kHalfPi, {1, 1, 1}},
        {"Transform Rotate",
         [](Document *d, const auto &l) { return Ops::rotate(d, l, {0, 0, kHalfPi}, W(7), glm::dvec3(0, 0, 0)); },
         {0, 0, 0}, {0, 100, 0}, kHalfPi, {1, 1, 1}},
        {"Transform Translate", [](Document *d, const auto &l) { return Ops::translate(d, l, {5, 6, 7}, W::World); },
         {5, 6, 7}, {105, 6, 7}, 0, {1, 1, 1}},
        {"Transform Translate (Local)",
         [](Document *d, const auto &l) { return Ops::translate(d, l, {5, 6, 7}, W::Local); }, {5, 6, 7},
         {105, 6, 7}, 0, {1, 1, 1}},
        {"Transform Scale", [](Document *d, const auto &l) { return Ops::scale(d, l, {2, 3, 1}, W::World); },
         {-50, 0, 0}, {150, 0, 0}, 0, {2, 3, 1}},
        {"Transform Scale (Local)",
         [](Document *d, const auto &l) { return Ops::scale(d, l, {2, 3, 1}, W::Local); }, {0, 0, 0}, {100, 0, 0}, 0,
         {2, 3, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        PointObject *a = nullptr;
        PointObject *b = nullptr;
        // Every case gets a new pair of points. Nothing is undone between cases, so reusing one
        // pair would carry earlier moves into the expected places.
        setUpStep([&] {
            a = point({0, 0, 0});
            b = point({100, 0, 0});
        });
        const UniqueId ida = a->id(), idb = b->id();
        bool done = false;
        expectStep(c.label, [&] { done = c.call(&doc, {a, b}); });
        EXPECT_TRUE(done);
        a = byId<PointObject>(ida);
        b = byId<PointObject>(idb);
        ASSERT_TRUE(a && b);
        expectVec(a->location(), c.first);
        expectVec(b->location(), c.second);
        EXPECT_NEAR(a->rotation().z, c.turn, 1e-12);
        EXPECT_NEAR(b->rotation().z, c.turn, 1e-12);
        expectVec(b->scale(), c.scale);
    }
}

TEST_F(TransformOpsTest, GroupAndChildMoveOnceAndChildrenMoveInWorldOrGroupFrame)
{
    SceneGroup *group = nullptr;
    PointObject *child = nullptr;
    setUpStep([&] {
        group = doc.addObject<SceneGroup>();
        // The quarter turn makes the group's x axis run along world y. The child at (10, 0, 0) in
        // the group therefore stands at (0, 10, 0) in the world, which lets later checks tell the
        // two frames apart.
        group->setRotation({0, 0, kHalfPi});
        child = point({10, 0, 0});
        group->childrenLink().addLink(child);
        child->parentGroupLink().setLink(group);
    });
    // An object whose group is also selected is dropped, and so is a repeat, leaving the group
    // alone. Moving just these roots is what keeps the child from moving twice.
    ASSERT_EQ(Ops::selectionRoots({child, group, child}), QList<SceneObject *>{group});

    expectStep("Transform Translate", [&] { Ops::translate(&doc, {child, group}, {1, 2, 0}, Ops::TransformSpace::World); });
    expectVec(group->location(), {1, 2, 0});
    expectVec(child->location(), {10, 0, 0});
    // The child's own location stays (10, 0, 0), and it moves with its group from (0, 10, 0) to
    // (1, 12, 0). Moved by itself as well, it would have gone further.
    expectVec(worldLocation(child), {1, 12, 0});

    // The child alone: World moves it by the delta in world, Local in the
    // rotated group's frame.
    expectStep("Transform Translate", [&] { Ops::translate(&doc, {child}, {5, 0, 0}, Ops::TransformSpace::World); });
    expectVec(worldLocation(child), {6, 12, 0});
    // This time the delta is taken along the group's x axis, which is world y, so y goes from 12
    // to 17 and x stays at 6.
    expectStep("Transform Translate (Local)",
               [&] { Ops::translate(&doc, {child}, {5, 0, 0}, Ops::TransformSpace::Local); });
    expectVec(worldLocation(child), {6, 17, 0});

    // Copies take no root filter: the group comes with a copy of the child,
    // and the child is copied again by itself.
    QList<UniqueId> copies;
    expectStep("Duplicate", [&] {
        for (SceneObject *copy : Ops::duplicate(&doc, {child, group}, {0, 0, 0}))
            copies.append(copy->id());
    });
    // Two copies are returned for two sources, in the order given. The child copied inside the
    // group is a third new object, reached through the group's links and not listed.
    ASSERT_EQ(copies.size(), 2);
    auto *childCopy = byId<PointObject>(copies[0]);
    auto *groupCopy = byId<SceneGroup>(copies[1]);
    ASSERT_TRUE(childCopy && groupCopy);
    // Outside the group, the copy has to hold the full world placement itself. Copying the
    // source's group-relative location as it is would put it at (15, -5, 0) instead of (6, 17, 0).
    EXPECT_TRUE(childCopy->parentGroupLink().linkedId().isNull());
    expectVec(worldLocation(childCopy), {6, 17, 0});
    ASSERT_EQ(groupCopy->childrenLink().linkedObjects().size(), 1u);
    expectVec(worldLocation(qobject_cast<SceneObject *>(groupCopy->childrenLink().linkedObjects()[0])), {6, 17, 0});

    // Mirrored in place with its group, the child is mirrored once, through
    // the group: reflecting its own placement too would undo the mirror.
    expectStep("Mirror", [&] { Ops::mirror(&doc, {child, group}, {0, 0, 0}, {1, 0, 0}, false); });
    expectVec(worldLocation(child), {-6, 17, 0});
}

TEST_F(TransformOpsTest, DuplicateAndArrayPlaceCopies)
{
    PointObject *source = nullptr;
    setUpStep([&] { source = point({200, 0, 0}); });

    QList<UniqueId> copies;
    expectStep("Duplicate", [&] {
        for (SceneObject *copy : Ops::duplicate(&doc, {source}, {100, 0, 0}))
            copies.append(copy->id());
    });
    ASSERT_EQ(copies.size(), 1);
    expectVec(byId<SceneObject>(copies[0])->location(), {300, 0, 0});

    // The count is the number of new copies, without the source, and the first copy stands one
    // step away from it. Starting at 200 with a step of 100, three copies land at 300, 400 and
    // 500.
    QList<UniqueId> ids;
    expectStep("Array", [&] {
        for (SceneObject *copy : Ops::arrayLinear(&doc, {source}, {100, 0, 0}, 3))
            ids.append(copy->id());
    });
    ASSERT_EQ(ids.size(), 3);
    for (int k = 0; k < 3; ++k)
        expectVec(byId<SceneObject>(ids[k])->location(), {300.0 + 100.0 * k, 0, 0});
    expectVec(source->location(), {200, 0, 0});
}

TEST_F(TransformOpsTest, MirrorReflectsPlacementAndKeepsTheSourceWhenCopying)
{
    PointObject *source = nullptr;
    setUpStep([&] { source = point({200, 0, 0}); });
    const UniqueId id = source->id();

    QList<UniqueId> copies;
    expectStep("Mirror", [&] {
        for (SceneObject *copy : Ops::mirror(&doc, {source}, {0, 0, 0}, {1, 0, 0}, true))
            copies.append(copy->id());
    });
    ASSERT_EQ(copies.size(), 1);
    expectVec(byId<SceneObject>(id)->location(), {200, 0, 0});
    auto *copy = byId<SceneObject>(copies[0]);
    expectVec(copy->location(), {-200, 0, 0});
    // No rotation can produce a mirror image, so the reflection has to show up as a negative
    // scale. For a plane facing x and an unturned object, flipping the x scale is enough and the
    // rotation stays zero.
    expectVec(copy->scale(), {-1, 1, 1});
    expectVec(copy->rotation(), {0, 0, 0});

    // With the last argument false the source itself is mirrored, and it has to end with the same
    // location and scale as the copy made above.
    expectStep("Mirror", [&] { Ops::mirror(&doc, {byId<SceneObject>(id)}, {0, 0, 0}, {1, 0, 0}, false); });
    expectVec(byId<SceneObject>(id)->location(), {-200, 0, 0});
    expectVec(byId<SceneObject>(id)->scale(), {-1, 1, 1});
}

TEST_F(TransformOpsTest, ReflectionMatrixMapsPointsAcrossThePlane)
{
    // The plane is y = 50 and its normal has length 2 on purpose. A point at y 70 is 20 above the
    // plane and must land 20 below it, at 30; using the normal without bringing it to unit length
    // would give -90.
    const glm::dmat4 m = Ops::reflectionMatrix({0, 50, 0}, {0, 2, 0});
    expectVec(glm::dvec3(m * glm::dvec4(10, 70, 0, 1)), {10, 30, 0});
    expectVec(glm::dvec3(m * glm::dvec4(3, 50, 9, 1)), {3, 50, 9});
    // A normal without a direction gives the identity matrix, so points stay put and no division
    // by zero leaks into the result. The mirror operation refuses the same input outright.
    EXPECT_EQ(Ops::reflectionMatrix({5, 5, 5}, {0, 0, 0}), glm::dmat4(1.0));
    // A plane across both axes swaps x and y and negates them, so (1, 0, 0) goes to (0, -1, 0).
    // This catches a matrix that is right only for planes facing one axis.
    const glm::dmat4 diagonal = Ops::reflectionMatrix({0, 0, 0}, {1, 1, 0});
    expectVec(glm::dvec3(diagonal * glm::dvec4(1, 0, 0, 1)), {0, -1, 0});
}

// Rigged sets: copies hang on copies, hung objects follow their host once.
class RiggedTransformTest : public TransformOpsTest
{
protected:
    // The fixtures hang a quarter and three quarters of the way along a truss of length 10000.
    // Hanging them records connections, which tests count later, so the starting number of two is
    // checked here first.
    void SetUp() override
    {
        setUpStep([&] {
            truss = makeTruss(&doc, QStringLiteral("Square"), 10000, {0, 0, 5000});
            f1 = makeFixture(&doc, {-2000, 0, 4000});
            f2 = makeFixture(&doc, {3000, 0, 4000});
            ASSERT_TRUE(Ops::hang(&doc, f1, snapOn(truss, 0.25), true));
            ASSERT_TRUE(Ops::hang(&doc, f2, snapOn(truss, 0.75), true));
        });
        ASSERT_EQ(connectionsOfType(doc, QStringLiteral("hanging")).size(), 2u);
    }

    // These pointers are set up anew for each test. A test that undoes a step inside a loop looks
    // them up again by id before the next round.
    RigMemberObject *truss = nullptr;
    LightingDevice *f1 = nullptr;
    LightingDevice *f2 = nullptr;
};

TEST_F(RiggedTransformTest, DuplicatedTrussCarriesCopiesOfItsFixtures)
{
    const glm::dvec3 f1World = worldLocation(f1);
    QList<UniqueId> ids;
    // The truss and both fixtures are passed together, which is what lets the copied fixtures find
    // a copied host. The copies come back in the order of the sources, so ids[0] is the truss.
    expectStep("Duplicate", [&] {
        for (SceneObject *copy : Ops::duplicate(&doc, {truss, f1, f2}, {0, 8000, 0}))
            ids.append(copy->id());
    });
    ASSERT_EQ(ids.size(), 3);
    auto *trussCopy = byId<RigMemberObject>(ids[0]);
    auto *f1Copy = byId<LightingDevice>(ids[1]);
    auto *f2Copy = byId<LightingDevice>(ids[2]);
    ASSERT_TRUE(trussCopy && f1Copy && f2Copy);
    for (LightingDevice *copy : {f1Copy, f2Copy}) {
        EXPECT_EQ(copy->attachParentLink().linkedObject(), trussCopy);
        // A hung fixture names its host in more than one place: the attach parent, the "position"
        // attribute and the hanging connection. Each has to be redirected to the copy, or the
        // fixture would be carried by one truss and listed under another.
        EXPECT_EQ(dynamic_cast<AttributeLink *>(copy->attributeByName("position"))->linkedObject(), trussCopy);
        const std::optional<Ops::HangInfo> hang = Ops::hangOf(&doc, copy);
        ASSERT_TRUE(hang);
        EXPECT_EQ(hang->member, trussCopy);
    }
    // The offset may count just once, although the copied fixture is attached to a truss that is
    // itself 8000 away from the source. Applied to both, it would put the fixture at 16000.
    expectVec(worldLocation(f1Copy), f1World + glm::dvec3(0, 8000, 0), 1e-6);
    EXPECT_EQ(connectionsOfType(doc, QStringLiteral("hanging")).size(), 4u);
}

// With a zero offset the copy lands exactly where the source hangs on the truss, and still it
// hangs on nothing. A plain duplicate does not look for a host where it lands; an array does, as
// ArrayCopiesOfAHungFixtureHangOnItsTrussWhereTheyLandOnIt shows.
TEST_F(RiggedTransformTest, FixtureCopiedAloneStandsFree)
{
    QList<UniqueId> copies;
    expectStep("Duplicate", [&] {
        for (SceneObject *copy : Ops::duplicate(&doc, {f1}, {0, 0, 0}))
            copies.append(copy->id());
    });
    ASSERT_EQ(copies.size(), 1);
    auto *copy = byId<LightingDevice>(copies[0]);
    EXPECT_TRUE(copy->attachParentLink().linkedId().isNull());
    EXPECT_FALSE(Ops::hangOf(&doc, copy));
    expectVec(worldLocation(copy), worldLocation(f1), 1e-6);
    EXPECT_EQ(connectionsOfType(doc, QStringLiteral("hanging")).size(), 2u);
}

TEST_F(RiggedTransformTest, HungFixturesFollowTheirTrussOnce)
{
    const glm::dvec3 before = worldLocation(f1);
    using W = Ops::TransformSpace;
    expectStep("Transform Translate", [&] { Ops::translate(&doc, {truss, f1, f2}, {100, 0, 0}, W::World); });
    expectVec(worldLocation(f1), before + glm::dvec3(100, 0, 0), 1e-6);
    // The fixture now comes before its truss in the list, so the outcome may not depend on order.
    // The truss is not turned, so the Local move gives the same world shift and the total from the
    // start is 200.
    expectStep("Transform Translate (Local)",
               [&] { Ops::translate(&doc, {f1, truss}, {100, 0, 0}, W::Local); });
    expectVec(worldLocation(f1), before + glm::dvec3(200, 0, 0), 1e-6);

    // In place, the fixture's placement is relative to the truss, which is
    // mirrored too; it ends at the mirror image of where it was.
    const glm::dvec3 now = worldLocation(f1);
    expectStep("Mirror", [&] { Ops::mirror(&doc, {f1, truss, f2}, {0, 0, 0}, {1, 0, 0}, false); });
    expectVec(worldLocation(f1), {-now.x, now.y, now.z}, 1e-6);
}

// A hung fixture follows its truss rather than being moved by itself, but it
// is still one of the selected objects whose mean is the default pivot.
TEST_F(RiggedTransformTest, DefaultPivotIsTheMeanOfEverySelectedObjectHungOnesIncluded)
{
    using W = Ops::TransformSpace;
    struct Case
    {
        const char *label;
        std::function<bool(const QList<DocumentObject *> &)> call;
        std::function<glm::dvec3(const glm::dvec3 &)> about; // the world move about the origin
    };
    const Case cases[] = {
        {"Transform Rotate", [&](const auto &l) { return Ops::rotate(&doc, l, {0, 0, kHalfPi}, W::World); },
         [](const glm::dvec3 &v) { return glm::dvec3(-v.y, v.x, v.z); }},
        {"Transform Scale", [&](const auto &l) { return Ops::scale(&doc, l, {2, 2, 2}, W::World); },
         [](const glm::dvec3 &v) { return 2.0 * v; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const UniqueId trussId = truss->id(), fixtureId = f2->id();
        const glm::dvec3 trussBefore = worldLocation(truss), fixtureBefore = worldLocation(f2);
        // If hung fixtures were left out of the mean, the pivot would be the truss's own location,
        // and neither the turn nor the scaling would move the truss at all.
        const glm::dvec3 pivot = (trussBefore + fixtureBefore) / 2.0;
        expectStep(c.label, [&] { EXPECT_TRUE(c.call({truss, f2})); });
        truss = byId<RigMemberObject>(trussId);
        f2 = byId<LightingDevice>(fixtureId);
        // The expected place takes the offset from the pivot, transforms it about the origin and
        // adds the pivot back. An offset of (3000, 0, 0), for example, turns into (0, 3000, 0) or
        // doubles to (6000, 0, 0).
        expectVec(worldLocation(truss), pivot + c.about(trussBefore - pivot), 1e-6);
        expectVec(worldLocation(f2), pivot + c.about(fixtureBefore - pivot), 1e-6);
        EXPECT_EQ(f2->attachParentLink().linkedObject(), truss);
        // The undo puts the rig back so that the scaling case starts from the same places as the
        // rotation case.
        doc.undo();
        truss = byId<RigMemberObject>(trussId);
        f2 = byId<LightingDevice>(fixtureId);
    }
}

// Copies are listed pass by pass: truss, fixture, truss, fixture. That is why pass * 2 finds the
// truss and the next index its fixture. A fixture must hang on the truss of its own pass, not on
// the source and not on that of the other pass.
TEST_F(RiggedTransformTest, ArrayCopiesConnectAmongEachPass)
{
    QList<UniqueId> ids;
    expectStep("Array", [&] {
        for (SceneObject *copy : Ops::arrayLinear(&doc, {truss, f1}, {0, 5000, 0}, 2))
            ids.append(copy->id());
    });
    ASSERT_EQ(ids.size(), 4);
    for (int pass = 0; pass < 2; ++pass) {
        auto *trussCopy = byId<RigMemberObject>(ids[pass * 2]);
        auto *fixtureCopy = byId<LightingDevice>(ids[pass * 2 + 1]);
        ASSERT_TRUE(trussCopy && fixtureCopy);
        EXPECT_EQ(fixtureCopy->attachParentLink().linkedObject(), trussCopy);
        expectVec(worldLocation(fixtureCopy), worldLocation(f1) + glm::dvec3(0, 5000.0 * (pass + 1), 0), 1e-6);
    }
}

// Copies of a hung fixture arrayed without its truss hang on the truss where
// they land on it.
TEST_F(RiggedTransformTest, ArrayCopiesOfAHungFixtureHangOnItsTrussWhereTheyLandOnIt)
{
    struct Case
    {
        const char *name;
        glm::dvec3 step;
        // Holds one entry per copy, nearest first, so its length is also the number of copies
        // expected.
        std::vector<bool> hung;
    };
    // The fixture hangs 2500 along a truss of length 10000. Steps of 1500 reach 4000, 5500 and
    // 7000, all on the truss. Steps of 3000 reach 5500, 8500 and 11500, and the last is past the
    // end. Steps sideways miss the truss from the first copy on.
    const Case cases[] = {
        {"along the truss", {1500, 0, 0}, {true, true, true}},
        {"the last past its end", {3000, 0, 0}, {true, true, false}},
        {"beside it", {0, 2000, 0}, {false, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Ops::HangInfo> source = Ops::hangOf(&doc, f1);
        ASSERT_TRUE(source.has_value());
        QList<UniqueId> ids;
        expectStep("Array", [&] {
            for (SceneObject *copy : Ops::arrayLinear(&doc, {f1}, c.step, 3))
                ids.append(copy->id());
        });
        ASSERT_EQ(size_t(ids.size()), c.hung.size());
        for (qsizetype i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(i);
            auto *copy = byId<LightingDevice>(ids[i]);
            ASSERT_NE(copy, nullptr);
            const std::optional<Ops::HangInfo> hang = Ops::hangOf(&doc, copy);
            EXPECT_EQ(hang.has_value(), bool(c.hung[i]));
            if (!hang)
                continue;
            EXPECT_EQ(hang->member, truss);
            EXPECT_EQ(copy->attachParentLink().linkedObject(), truss);
            // Copy 0 is one whole step from the source, hence i + 1. The hang point has to move
            // along with the copy instead of keeping the source's place on the truss.
            expectVec(hang->point, source->point + double(i + 1) * c.step, 1e-6);
        }
        // The ids are taken before the undo, while the pointers are still known to be good, and
        // are used afterwards to find the truss and the fixture for the next case.
        const UniqueId trussId = truss->id(), fixtureId = f1->id();
        doc.undo();
        truss = byId<RigMemberObject>(trussId);
        f1 = byId<LightingDevice>(fixtureId);
    }
}

TEST_F(TransformOpsTest, JoinedAndClampedPiecesStayJoinedAndClampedAmongCopies)
{
    RigMemberObject *a = nullptr, *b = nullptr, *cross = nullptr;
    setUpStep([&] {
        a = makeTruss(&doc, QStringLiteral("Square"), 10000, {0, 0, 5000});
        b = makeTruss(&doc, QStringLiteral("Square"), 10000, {10000, 0, 5000});
        // End 1 of the first truss meets end 0 of the second, so they form one straight run. The
        // copies have to be joined at the same ends.
        RigMemberObject::connect(a, 1, b, 0);
        cross = makeTruss(&doc, QStringLiteral("Square"), 10000, {0, 0, 5000}, kHalfPi);
        // The clamp is built by hand as a connection from a to the crossing truss. Unlike the
        // joint between a and b, it is an object of its own in the document, so its copies can be
        // counted.
        auto *clamp = doc.addObject<Connection>();
        clamp->setLabel(QStringLiteral("Truss Connection"));
        clamp->setConnectionType(QStringLiteral("clamp"));
        clamp->fromObject().setLink(a);
        clamp->toObject().setLink(cross);
        clamp->setFromPoint({0, 0, 0});
        clamp->setToPoint({0, 0, 0});
    });
    struct Case
    {
        const char *name;
        QList<DocumentObject *> sources;
        bool joined;   // the copies of a and b are joined
        // Counts the clamps in the whole document, the source's included. A second one appears
        // only when both trusses it holds are copied; copying a and b without the crossing truss
        // leaves the count at 1.
        std::size_t clamps;
    };
    const Case cases[] = {
        {"all three", {a, b, cross}, true, 2},
        {"the joined pair", {a, b}, true, 1},
        {"one piece alone", {b}, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<UniqueId> ids;
        expectStep("Duplicate", [&] {
            for (SceneObject *copy : Ops::duplicate(&doc, c.sources, {0, 30000, 0}))
                ids.append(copy->id());
        });
        ASSERT_EQ(ids.size(), c.sources.size());
        auto *first = byId<RigMemberObject>(ids[0]);
        if (c.sources.size() >= 2) {
            auto *second = byId<RigMemberObject>(ids[1]);
            // The joint is stored on both pieces, so it is checked from either side. The copies
            // follow the order of the sources, which makes the first two those of a and b.
            EXPECT_EQ(first->connectedMember(1) == second && second->connectedMember(0) == first, c.joined);
        } else {
            // The source b is joined at end 0, but a copy made without its partner must have both
            // ends free and not point back at the source's neighbour.
            EXPECT_EQ(first->connectedMember(0), nullptr);
            EXPECT_EQ(first->connectedMember(1), nullptr);
        }
        EXPECT_EQ(connectionsOfType(doc, QStringLiteral("clamp")).size(), c.clamps);
        // Takes the copies away again so that the next case starts with a single clamp and its
        // count does not depend on the cases before it.
        doc.undo();
    }
}

TEST_F(RiggedTransformTest, ADuplicatedHoistHangsFromTheCopiedTrussWithoutAParent)
{
    HoistObject *hoist = nullptr;
    setUpStep([&] {
        // The hoist is placed 8000 above the middle of the truss and hangs from that point.
        const ChordSnap snap = snapOn(truss, 0.5);
        hoist = Ops::placeHoist(&doc, {snap.point.x, snap.point.y}, snap.point.z + 8000, snap, 0);
    });
    ASSERT_TRUE(hoist);
    // The fixtures have hanging connections too, so those of one object are picked out by their
    // from end. For a hoist, the from end is the hoist itself and the to end is the truss.
    const auto hangingFrom = [&](const DocumentObject *from) {
        std::vector<Connection *> out;
        for (Connection *connection : connectionsOfType(doc, QStringLiteral("hanging")))
            if (connection->fromObject().linkedObject() == from)
                out.push_back(connection);
        return out;
    };
    const std::vector<Connection *> original = hangingFrom(hoist);
    ASSERT_EQ(original.size(), 1u);
    ASSERT_EQ(original[0]->toObject().linkedObject(), truss);
    const glm::dvec3 hoistWorld = worldLocation(hoist);

    QList<UniqueId> ids;
    // The hoist is listed before the truss, so its connection has to find the copied truss even
    // though that source comes later in the list.
    expectStep("Duplicate", [&] {
        for (SceneObject *copy : Ops::duplicate(&doc, {hoist, truss}, {0, 8000, 0}))
            ids.append(copy->id());
    });
    ASSERT_EQ(ids.size(), 2);
    auto *hoistCopy = byId<HoistObject>(ids[0]);
    auto *trussCopy = byId<RigMemberObject>(ids[1]);
    ASSERT_TRUE(hoistCopy && trussCopy);
    const std::vector<Connection *> copied = hangingFrom(hoistCopy);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0]->toObject().linkedObject(), trussCopy);
    EXPECT_EQ(copied[0]->label(), original[0]->label());
    // The end points are copied unchanged although both copies stand 8000 further along y, so the
    // offset must not be added to them.
    expectVec(copied[0]->fromPoint(), original[0]->fromPoint(), 1e-9);
    expectVec(copied[0]->toPoint(), original[0]->toPoint(), 1e-9);
    EXPECT_TRUE(hoistCopy->attachParentLink().linkedId().isNull()) << "a hoist is not carried by its host";
    expectVec(worldLocation(hoistCopy), hoistWorld + glm::dvec3(0, 8000, 0), 1e-6);
    ASSERT_EQ(hangingFrom(hoist).size(), 1u);
    EXPECT_EQ(hangingFrom(hoist)[0]->toObject().linkedObject(), truss) << "the source keeps its own host";
}

// A hoist hangs from the truss without being attached to it as a child, yet it follows when the
// truss moves. With both selected it could be shifted by 700 twice and end at 1400, whichever of
// them comes first.
TEST_F(RiggedTransformTest, HoistsMoveOnceWithTheirTrussInEitherOrder)
{
    HoistObject *hoist = nullptr;
    setUpStep([&] {
        const ChordSnap snap = snapOn(truss, 0.5);
        hoist = Ops::placeHoist(&doc, {snap.point.x, snap.point.y}, snap.point.z + 8000, snap, 0);
        // A hoist stores its chain end the first time its host moves (also
        // while an undo moves the host back); stored from the start, undo
        // gives back exactly the state before.
        hoist->setChainEnd(hoist->chainEndLocal());
    });
    ASSERT_TRUE(hoist);
    const UniqueId hoistId = hoist->id();
    using W = Ops::TransformSpace;
    struct Case
    {
        const char *label;
        bool hoistFirst;
        W space;
    };
    const Case cases[] = {
        {"Transform Translate", false, W::World},
        {"Transform Translate", true, W::World},
        {"Transform Translate (Local)", false, W::Local},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hoistFirst);
        hoist = byId<HoistObject>(hoistId);
        // The cases are not undone, so their moves add up, and the starting place has to be read
        // again for every case.
        const glm::dvec3 before = worldLocation(hoist);
        const QList<DocumentObject *> objects =
            c.hoistFirst ? QList<DocumentObject *>{hoist, truss} : QList<DocumentObject *>{truss, hoist};
        expectStep(c.label, [&] { Ops::translate(&doc, objects, {700, -300, 250}, c.space); });
        expectVec(worldLocation(byId<HoistObject>(hoistId)), before + glm::dvec3(700, -300, 250), 1e-6);
    }
}

TEST_F(RiggedTransformTest, HoistsAreMirroredOnceWithTheirTrussInEitherOrder)
{
    HoistObject *hoist = nullptr;
    setUpStep([&] {
        // The truss is moved off the mirror plane x = 0, and the hoist is hung away from the
        // middle. A hoist standing on the plane would be its own mirror image, and a missing or
        // doubled mirror would not show.
        truss->setLocation({3000, 1000, 5000});
        const ChordSnap snap = snapOn(truss, 0.8);
        hoist = Ops::placeHoist(&doc, {snap.point.x, snap.point.y}, snap.point.z + 8000, snap, 0);
        hoist->setChainEnd(hoist->chainEndLocal());
    });
    ASSERT_TRUE(hoist);
    const UniqueId hoistId = hoist->id(), trussId = truss->id();
    for (const bool hoistFirst : {false, true}) {
        SCOPED_TRACE(hoistFirst);
        hoist = byId<HoistObject>(hoistId);
        truss = byId<RigMemberObject>(trussId);
        const glm::dvec3 before = worldLocation(hoist);
        const QList<DocumentObject *> objects =
            hoistFirst ? QList<DocumentObject *>{hoist, truss} : QList<DocumentObject *>{truss, hoist};
        // Mirroring in place returns the objects themselves and not copies, so their ids can be
        // compared with those passed in.
        QList<UniqueId> returned;
        expectStep("Mirror", [&] {
            for (SceneObject *target : Ops::mirror(&doc, objects, {0, 0, 0}, {1, 0, 0}, false))
                returned.append(target->id());
        });
        // The targets come back in the order they were given.
        const QList<UniqueId> given = hoistFirst ? QList<UniqueId>{hoistId, trussId} : QList<UniqueId>{trussId, hoistId};
        EXPECT_EQ(returned, given);
        hoist = byId<HoistObject>(hoistId);
        expectVec(worldLocation(hoist), {-before.x, before.y, before.z}, 1e-6);
        const std::optional<Ops::HangInfo> hang = Ops::hangOf(&doc, hoist);
        ASSERT_TRUE(hang);
        // The chain end is stored in the hoist's own space, so the mirrored hoist's matrix is
        // needed to find the hook in the world. Only x and y are compared with the hang point: the
        // hook has to be in line with it vertically, while its height is left open.
        const glm::dvec3 hook = glm::dvec3(hoist->worldMatrix() * glm::dvec4(hoist->chainEndLocal(), 1.0));
        EXPECT_NEAR(hook.x, hang->point.x, 1e-6);
        EXPECT_NEAR(hook.y, hang->point.y, 1e-6);
        // A second mirror would bring the rig back to the first side, so the step is undone
        // instead, and both orders start from the same state.
        doc.undo();
    }
}
