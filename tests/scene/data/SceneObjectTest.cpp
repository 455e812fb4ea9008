/*
 * Checks how scene objects place themselves in the world, keep attributes and links, and make
 * copies of themselves. Placement runs from a local Transform3D to a matrix, up through the attach
 * parent or else the parent group, and back to a transform; a WorldMatrixMemo that is alive on the
 * thread keeps the matrices met on that way. The copy tests change objects in the fixture's
 * document and then compare links, keys, schemas and values with the source. Where undo matters,
 * the edit runs inside inTransaction, so that one undo takes back the whole step.
 */
#include "SceneObjectFixtures.h"

#include "scene/data/document/Transaction.h"
#include "scene/data/document/WorldMatrixMemo.h"

#include <glm/matrix.hpp>

#include <QVariant>

#include <array>
#include <cmath>
#include <vector>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kPi = 3.14159265358979323846;

using SceneObjectTest = SceneFixture;

} // namespace

// Pins the order scale, rotate about X, Y and Z in turn, then move. Another order would shift each
// stored placement that has more than one of these parts.
TEST(Transform3D, MatrixScalesThenRotatesXYZThenMoves)
{
    Transform3D t;
    t.rotation.z = kPi / 2;
    glm::dvec4 p = t.toMatrix() * glm::dvec4(1, 0, 0, 1);
    expectVecNear(glm::dvec3(p), {0, 1, 0}); // counter-clockwise in plan

    // X first, then Y: (0,1,0) -> Rx(90) -> (0,0,1) -> Ry(90) -> (1,0,0).
    t = Transform3D();
    t.rotation = {kPi / 2, kPi / 2, 0};
    p = t.toMatrix() * glm::dvec4(0, 1, 0, 1);
    expectVecNear(glm::dvec3(p), {1, 0, 0});

    // Traced through: (1,1,1) scales to (2,3,4), a quarter turn about Z makes that (-3,2,4), and
    // the move gives (7,22,34).
    t = Transform3D{{10, 20, 30}, {0, 0, kPi / 2}, {2, 3, 4}};
    p = t.toMatrix() * glm::dvec4(1, 1, 1, 1);
    expectVecNear(glm::dvec3(p), {10 - 3, 20 + 2, 34});
}

// The cases hold angles that a matrix gives back uniquely: the Y angle stays within a quarter turn
// either way. A matrix with one mirrored axis cannot tell which axis was flipped, so the mirror
// case puts the minus sign on x, where fromMatrix reports it.
TEST(Transform3D, DecompositionRoundTrips)
{
    const Transform3D cases[] = {
        {{1, 2, 3}, {0, 0, 0}, {1, 1, 1}},
        {{-5, 0, 7}, {0.3, -0.4, 2.5}, {2, 0.5, 3}},
        {{0, 0, 0}, {0, 0, -kPi / 3}, {-2, 1, 1}}, // a mirror stays a negative x scale
        {{4, 4, 4}, {1.2, 0.1, -0.7}, {1, 1, 1}},
    };
    for (const Transform3D &t : cases)
        expectTransformNear(Transform3D::fromMatrix(t.toMatrix()), t);

    // A degenerate column is left unnormalised instead of dividing by zero.
    Transform3D flat{{1, 2, 3}, {0, 0, 0}, {1, 1, 0}};
    // The zero z scale makes the third column all zeros, so its length is exactly 0. Dividing by
    // that length would put NaN into the rotation.
    const Transform3D back = Transform3D::fromMatrix(flat.toMatrix());
    EXPECT_EQ(back.scale.z, 0.0);
    EXPECT_FALSE(std::isnan(back.rotation.x));
}

TEST_F(SceneObjectTest, NewObjectHasItsAttributesInOrderWithDefaults)
{
    TestBox box;
    const char *names[] = {"Label", "SortKey", "ModifiedAt", "Location", "Rotation", "Scale", "Visible",
                           "Locked", "DesignLayer", "ObjectType", "Department", "ParentGroup", "AttachParent",
                           "ParentAsset", "SourceFile"};
    // More attributes may follow the named ones, so this is a lower bound. It also has to stop the
    // test before the loop indexes past the end.
    ASSERT_GE(box.attributes().size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(box.attributes()[i]->name(), QString::fromLatin1(names[i]));
    EXPECT_EQ(box.scale(), glm::dvec3(1, 1, 1));
    EXPECT_TRUE(box.isVisible());
    EXPECT_FALSE(box.isLocked());
    // Setting the default while the object is built does not count as a modification, so the time
    // is still 0.
    EXPECT_EQ(box.attributeByName(QStringLiteral("Scale"))->modifiedTime(), 0u);

    SceneGroup group;
    EXPECT_EQ(group.typeName(), QStringLiteral("SceneGroup"));
    EXPECT_EQ(SceneObject().typeName(), QStringLiteral("SceneObject"));
}

TEST_F(SceneObjectTest, DescriptionsStartWithTheCoreSix)
{
    TestBox box;
    const auto descriptions = box.attributeDescriptions();
    ASSERT_GE(descriptions.size(), 6u);
    struct Expected { const char *key; AttributeType type; QuantityKind quantity; };
    const Expected expected[] = {
        {"Location", AttributeType::Vector, QuantityKind::Length},
        {"Rotation", AttributeType::Vector, QuantityKind::Angle},
        {"Scale", AttributeType::Vector, QuantityKind::Ratio},
        {"DesignLayer", AttributeType::Reference, QuantityKind::None},
        {"ObjectType", AttributeType::Reference, QuantityKind::None},
        {"Department", AttributeType::Reference, QuantityKind::None},
    };
    // The position in the list is part of the check, not just the presence of the key.
    // Descriptions after the sixth are left open.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(descriptions[i].key, QString::fromLatin1(expected[i].key));
        EXPECT_EQ(descriptions[i].label, descriptions[i].key);
        EXPECT_EQ(descriptions[i].type, expected[i].type);
        EXPECT_EQ(descriptions[i].quantity, expected[i].quantity);
        EXPECT_EQ(descriptions[i].shape, AttributeShape::Single);
        EXPECT_TRUE(descriptions[i].editorVisible);
        EXPECT_FALSE(descriptions[i].readOnly);
    }
}

TEST_F(SceneObjectTest, WorldTransformComposesThroughParents)
{
    auto *box = add<TestBox>();
    // Values such as 0.1 and 0.3 are liable to rounding on a trip through a matrix and back. The
    // exact comparison below therefore asks that an object without a parent returns its placement
    // directly.
    box->setLocation({1.25, -3.5, 0.1});
    box->setRotation({0.1, 0.2, 0.3});
    box->setScale({1.5, 2, 0.5});
    // Without a parent the local placement comes back untouched.
    EXPECT_EQ(box->worldTransform(), box->localTransform());

    auto *child = add<TestBox>();
    child->setLocation({100, 0, 0});
    auto *group = groupOf({child});
    // The group's quarter turn carries the child's (100,0,0) to (0,100,0) and adds its own angle
    // to the child's zero rotation.
    group->setRotation({0, 0, kPi / 2});
    const Transform3D w = child->worldTransform();
    expectVecNear(w.location, {0, 100, 0});
    EXPECT_NEAR(w.rotation.z, kPi / 2, 1e-12);

    // A mirrored parent gives a negative x scale and no added rotation.
    group->setRotation({0, 0, 0});
    group->setScale({-1, 1, 1});
    child->setScale({2, 1, 1});
    // The group's -1 multiplies the child's x scale of 2 to -2 and its x location of 100 to -100.
    // A decomposition that put the mirror into the angles would show a half turn here instead.
    const Transform3D m = child->worldTransform();
    expectVecNear(m.scale, {-2, 1, 1});
    expectVecNear(m.rotation, {0, 0, 0});
    expectVecNear(m.location, {-100, 0, 0});

    // The attach parent wins over the group.
    auto *hook = add<TestBox>();
    hook->setLocation({0, 0, 500});
    child->attachParentLink().setLink(hook);
    // The child's own (100,0,0) plus the hook's height gives (100,0,500). The group is still
    // linked and still mirrored, yet x is not -100 and the scale is not -2.
    expectVecNear(child->worldTransform().location, {100, 0, 500});
    expectVecNear(child->worldTransform().scale, {2, 1, 1});
}

// A pass over many parts keeps each matrix as first composed: every
// object's matrix must be the one it composes alone, to the last bit, in
// whichever order the pass asks, or a cached bake keyed by it goes stale.
TEST_F(SceneObjectTest, WorldMatricesKeptOnAPassAreTheOnesComposedAlone)
{
    // The order of this list matters further down: 0 is the leaf, 1 to 4 are its groups from the
    // innermost out, 5 is the hook, 6 the side part, 7 and 8 the ring.
    std::vector<SceneObject *> all;
    auto *leaf = add<TestBox>();
    leaf->setLocation({12.5, -3.25, 0.75});
    leaf->setRotation({0.05, 0.1, 0.7});
    SceneObject *below = leaf;
    all.push_back(leaf);
    for (int level = 0; level < 4; ++level) {
        auto *group = groupOf({below});
        group->setLocation({100.0 * level + 0.3, -7.1, 2.0 + level});
        group->setRotation({0.01 * level, 0.2, 0.3 + 0.4 * level});
        // Uneven scales under turned parents produce shear, which a location, rotation and scale
        // cannot hold. That is why the test compares whole matrices. Level 2 also mirrors x.
        group->setScale({level == 2 ? -1.0 : 1.5, 2.0, 0.5});
        all.push_back(group);
        below = group;
    }
    auto *side = add<TestBox>();
    side->setLocation({1, 2, 3});
    auto *hook = add<TestBox>();
    hook->setRotation({0, 0, 1.1});
    // The hook joins the leaf's chain at its second group, so the side part reaches the outer
    // groups by another way. Matrices kept for one branch are then used by the other.
    hook->attachParentLink().setLink(all[2]);
    side->attachParentLink().setLink(hook);
    all.push_back(hook);
    all.push_back(side);
    // Two objects that each hang from the other: a cycle from a bad file.
    auto *ring1 = add<TestBox>();
    auto *ring2 = add<TestBox>();
    ring1->setLocation({5, 0, 0});
    ring2->setRotation({0, 0, 0.5});
    // The walk upwards has to end even though this chain has no top. What is kept while composing
    // one ring object must also leave the other one's result as it is without a memo.
    ring1->attachParentLink().setLink(ring2);
    ring2->attachParentLink().setLink(ring1);
    all.push_back(ring1);
    all.push_back(ring2);

    // Collected while no memo is alive in this test, so each entry is composed from the object's
    // full chain.
    std::vector<glm::dmat4> alone;
    for (const SceneObject *object : all)
        alone.push_back(object->worldMatrix());
    for (const bool reversed : {false, true}) {
        // The memo is not passed to worldMatrix: it works by being alive in this scope. Each
        // direction gets a new one, so that the second cannot answer from what the first kept.
        const WorldMatrixMemo memo;
        for (size_t n = 0; n < all.size(); ++n) {
            const size_t i = reversed ? all.size() - 1 - n : n;
            // The comparison is exact on purpose. With floating point, (A*B)*C and A*(B*C) can
            // differ in the last bits, so composing from a kept parent matrix has to multiply in
            // the same grouping as composing alone.
            EXPECT_TRUE(all[i]->worldMatrix() == alone[i]) << "object " << i << (reversed ? " (reversed)" : "");
        }
        // Asks again after every object has been visited once, when kept matrices can answer in
        // place of composing.
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_TRUE(all[i]->worldMatrix() == alone[i]) << "object " << i << " again";
    }
    // The leaf's world place: its own offset through every group.
    expectVecNear(glm::dvec3(alone[0][3]), leaf->worldTransform().location);

    // Entry 3 is the mirrored group, an ancestor of the leaf. The memos of the loop above are gone
    // by now, so the move reaches the leaf's matrix at once.
    all[3]->setLocation({-50, 0, 0});
    const glm::dmat4 moved = leaf->worldMatrix();
    EXPECT_FALSE(moved == alone[0]) << "without a memo a move shows";
    // A memo made after the move starts from the current state and has to agree with the matrix
    // composed without one.
    const WorldMatrixMemo memo;
    EXPECT_TRUE(leaf->worldMatrix() == moved);
}

// A pass spread over turns makes a memo a turn in one room: what one turn
// kept is gone for the next (the drawing may have moved between them),
// while each turn still keeps what it composes.
TEST_F(SceneObjectTest, MemosSharingARoomKeepNothingOfTheOneBefore)
{
    std::vector<SceneObject *> parts;
    // All 3000 parts share this one parent, so its matrix is asked for again and again in a turn
    // and is the one worth keeping.
    auto *fixture = groupOf({});
    for (int i = 0; i < 3000; ++i) {
        auto *part = add<TestBox>();
        part->setLocation({double(i), 1.0, 0.0});
        part->parentGroupLink().setLink(fixture);
        parts.push_back(part);
    }
    fixture->setLocation({10, 0, 0});
    // The room outlives the memos made in it and is handed to one after another. Its contents must
    // therefore count as empty whenever a new memo starts.
    WorldMatrixMemo::Room room;
    for (int turn = 0; turn < 3; ++turn) {
        // Composed before this turn's memo exists, so it reflects the fixture's present location:
        // x is 10 on the first turn, 15 on the second and 20 on the third.
        const glm::dmat4 top = fixture->worldMatrix();
        const WorldMatrixMemo memo(room);
        for (SceneObject *part : parts)
            part->worldMatrix();
        // The fixture itself was not asked for under this memo. Its matrix is here because
        // composing the parts keeps the parents met on the way.
        const glm::dmat4 *kept = WorldMatrixMemo::find(fixture);
        ASSERT_NE(kept, nullptr) << "turn " << turn;
        EXPECT_TRUE(*kept == top) << "turn " << turn << ": a matrix kept on the turn before";
        // A part's matrix is the parent's matrix times its own local one, compared bit for bit as
        // above.
        EXPECT_TRUE(parts.back()->worldMatrix() == top * parts.back()->localTransform().toMatrix()) << "turn " << turn;
        // Moved between turns, as an edit would.
        fixture->setLocation({10.0 + 5.0 * (turn + 1), 0, 0});
    }
    // A fourth memo in the same room. The parts were kept on each turn before, and still the first
    // find has to miss.
    const WorldMatrixMemo after(room);
    EXPECT_EQ(WorldMatrixMemo::find(parts.front()), nullptr);
    // The last turn left the fixture at x = 10 + 5 * 3 = 25. The first part sits at x = 0 and y =
    // 1 within it, which gives (25,1,0).
    EXPECT_EQ(glm::dvec3(parts.front()->worldMatrix()[3]), glm::dvec3(25.0, 1.0, 0.0));
}

// A memo over a whole rig keeps tens of thousands of values through many
// growths of its table: each object's first value is the one read back.
TEST(WorldMatrixMemoTest, ManyObjectsKeepTheirFirstValue)
{
    constexpr size_t kObjects = 5000;
    // Just the addresses serve as keys; the bytes behind them stay unused. The vector gets its
    // full size here because growing it later would move the elements and change the keys.
    std::vector<std::array<char, 16>> objects(kObjects); // addresses 16 bytes apart, as objects lie
    const auto matrixOf = [](size_t i, double extra) {
        glm::dmat4 m(1.0);
        // Each matrix carries its index, so a value filed under the wrong key shows up: object 3
        // gives the column (3,-1.5,extra,1). The extra value tells which call to keep stored it.
        m[3] = glm::dvec4(double(i), -double(i) * 0.5, extra, 1.0);
        m[0][1] = double(i % 7);
        return m;
    };
    EXPECT_EQ(WorldMatrixMemo::find(objects.data()), nullptr) << "no memo on this thread";
    const WorldMatrixMemo memo;
    for (size_t i = 0; i < kObjects; ++i) {
        // Each address has to miss until it is kept itself, although neighbours 16 bytes away are
        // in the table already.
        EXPECT_EQ(WorldMatrixMemo::find(&objects[i]), nullptr);
        WorldMatrixMemo::keep(&objects[i], matrixOf(i, 0.0));
    }
    // Offers every third object a second matrix with 99 in z. The final loop expects 0 there, so a
    // later keep must not replace the earlier value.
    for (size_t i = 0; i < kObjects; i += 3)
        WorldMatrixMemo::keep(&objects[i], matrixOf(i, 99.0)); // the first value stands
    // A null key is accepted but not stored, so looking it up afterwards still finds nothing.
    WorldMatrixMemo::keep(nullptr, matrixOf(1, 0.0));
    EXPECT_EQ(WorldMatrixMemo::find(nullptr), nullptr);
    {
        // The inner memo starts empty and does not pass a miss on to the outer one, which does
        // hold a value for the first object.
        const WorldMatrixMemo inner; // the innermost answers while it lives
        EXPECT_EQ(WorldMatrixMemo::find(&objects[0]), nullptr);
        WorldMatrixMemo::keep(&objects[0], matrixOf(0, 5.0));
        ASSERT_NE(WorldMatrixMemo::find(&objects[0]), nullptr);
        EXPECT_TRUE(*WorldMatrixMemo::find(&objects[0]) == matrixOf(0, 5.0));
    }
    // With the inner memo gone the outer one answers again. Object 0 reads 0 in z, not the 5 kept
    // inside the block, and the values have survived the growth of the table.
    for (size_t i = 0; i < kObjects; ++i) {
        const glm::dmat4 *kept = WorldMatrixMemo::find(&objects[i]);
        ASSERT_NE(kept, nullptr) << i;
        ASSERT_TRUE(*kept == matrixOf(i, 0.0)) << i;
    }
}

TEST_F(SceneObjectTest, PlanMappingsInvertAndIgnoreTiltOnlyWhereSaid)
{
    auto *box = add<TestBox>();
    box->setLocation({10, 20, 0});
    box->setRotation({0, 0, 0.7});
    box->setScale({2, 3, 1});
    // A point goes out and back through both plan mappings with a turn and uneven scales. With no
    // tilt about X or Y, localToWorld and localToWorldPlan have to agree.
    for (const QPointF p : {QPointF(0, 0), QPointF(5, -7), QPointF(-1e3, 2.5)}) {
        const QPointF back = box->worldToLocal(box->localToWorld(p));
        EXPECT_NEAR(back.x(), p.x(), 1e-9);
        EXPECT_NEAR(back.y(), p.y(), 1e-9);
        const QPointF full = box->localToWorldPlan(p);
        EXPECT_NEAR(full.x(), box->localToWorld(p).x(), 1e-9);
        EXPECT_NEAR(full.y(), box->localToWorld(p).y(), 1e-9);
    }

    box->setScale({0, 1, 1});
    // This world point lies 4 units from the box's origin along its turned x axis. Undoing the
    // move and the turn gives (4,0), and the zero x scale then leaves the 4 alone.
    const QPointF local = box->worldToLocal(QPointF(10 + std::cos(0.7) * 4, 20 + std::sin(0.7) * 4));
    EXPECT_NEAR(local.x(), 4, 1e-9); // not divided by the zero scale
    EXPECT_NEAR(local.y(), 0, 1e-9);

    box->setScale({1, 1, 1});
    box->setRotation({kPi / 2, 0, 0}); // tilted up about X
    // The two mappings part here. localToWorld leaves out the tilt and gives 20 + 5 = 25;
    // localToWorldPlan applies it, the 5 turns from y into height, and y stays 20.
    EXPECT_NEAR(box->localToWorld(QPointF(0, 5)).y(), 25, 1e-9);
    EXPECT_NEAR(box->localToWorldPlan(QPointF(0, 5)).y(), 20, 1e-9);
}

// An interactive drag calls these edits many times over. Each call starts from the captured
// transform and not from the object's present one, so steps do not add up.
TEST_F(SceneObjectTest, RelativeEditsStartFromTheCapturedState)
{
    auto *box = add<TestBox>();
    box->setLocation({10, 0, 5});
    box->setScale({1, 2, 3});
    const Transform3D captured = box->captureTransformState();

    box->applyTranslation(captured, 3, 4);
    expectVecNear(box->location(), {13, 4, 5});
    box->applyTranslation(captured, 1, 1); // not cumulative
    expectVecNear(box->location(), {11, 1, 5});

    // The captured (10,0) turned a quarter about the origin gives (0,10). Had the turn started
    // from the present (11,1), the result would be (-1,11).
    box->applyRotationAround(captured, kPi / 2, 0, 0);
    expectVecNear(box->location(), {0, 10, 5});
    expectVecNear(box->rotation(), {0, 0, kPi / 2});

    // Puts the object back first, so that the transaction below has no leftover move to record.
    box->setLocalTransform(captured);
    // The pivot (10,0) is the object's own captured position, so the turn leaves the location as
    // it is. An unchanged location must add no snapshot, or undo would carry a change that did not
    // happen.
    inTransaction([&] { box->applyRotationAround(captured, 0.5, 10, 0); });
    EXPECT_EQ(box->location(), captured.location);
    ASSERT_EQ(doc->undoTransactionAt(0)->snapshots().size(), 1u); // rotation only
    EXPECT_EQ(doc->undoTransactionAt(0)->snapshots()[0].propertyName, QStringLiteral("Rotation"));

    // Distances from the pivot double in plan, so x goes from 10 to 20. The height stays at 5 even
    // though the z scale doubles from 3 to 6.
    box->applyScaleAround(captured, 2, 0, 0);
    expectVecNear(box->location(), {20, 0, 5});
    expectVecNear(box->scale(), {2, 4, 6});
}

TEST_F(SceneObjectTest, VisibilityFollowsGroupsUpTo255Ancestors)
{
    auto *leaf = add<TestBox>();
    EXPECT_TRUE(leaf->isEffectivelyVisible());
    leaf->setVisible(false);
    EXPECT_FALSE(leaf->isEffectivelyVisible());
    leaf->setVisible(true);

    // Entry 0 is the group next to the leaf, so entry n is ancestor n + 1: entry 254 is the 255th
    // and entry 260 the 261st.
    std::vector<SceneGroup *> chain;
    SceneObject *inner = leaf;
    for (int i = 0; i < 300; ++i) {
        SceneGroup *g = groupOf({inner});
        chain.push_back(g);
        inner = g;
    }
    // A chain of 300 groups, longer than the limit, must still end with an answer, and running
    // into the limit counts as visible.
    EXPECT_TRUE(leaf->isEffectivelyVisible());
    chain[260]->setVisible(false); // beyond the 255th ancestor
    EXPECT_TRUE(leaf->isEffectivelyVisible());
    chain[254]->setVisible(false); // the 255th
    EXPECT_FALSE(leaf->isEffectivelyVisible());
    // Shown again so that the nearest group alone accounts for the next result. Entry 260 stays
    // hidden to the end and has no effect.
    chain[254]->setVisible(true);
    chain[0]->setVisible(false);
    EXPECT_FALSE(leaf->isEffectivelyVisible());

    // The attach parent plays no part.
    chain[0]->setVisible(true);
    // Placement prefers the attach parent to the group, but visibility follows group links alone,
    // so a hidden attach parent must not hide the leaf.
    auto *hidden = add<TestBox>();
    hidden->setVisible(false);
    leaf->attachParentLink().setLink(hidden);
    EXPECT_TRUE(leaf->isEffectivelyVisible());
}

TEST_F(SceneObjectTest, LayerLockComesFromTheDesignLayer)
{
    auto *box = add<TestBox>();
    EXPECT_FALSE(box->isOnLockedDesignLayer());
    auto *layer = add<DesignLayer>();
    box->designLayerLink().setLink(layer);
    EXPECT_FALSE(box->isOnLockedDesignLayer());
    layer->setLocked(true);
    EXPECT_TRUE(box->isOnLockedDesignLayer());
    EXPECT_FALSE(box->isLocked()); // the object's own flag is another thing

    // A link to something that is no design layer counts as none.
    auto *other = add<TestBox>();
    // Locked on purpose: a check that took the flag of whatever object is linked would answer true
    // here.
    other->setLocked(true);
    box->designLayerLink().setLink(other);
    EXPECT_FALSE(box->isOnLockedDesignLayer());
}

TEST_F(SceneObjectTest, RecomputeRunsBothGeometryHooksInOrder)
{
    // Overrides both hooks to append a digit each, so the string shows the order of the calls and
    // also that neither ran twice.
    struct Recorder : TestBox
    {
        QString calls;
        void compute2DGeometry() override { calls += QLatin1Char('2'); }
        void compute3DGeometry() override { calls += QLatin1Char('3'); }
    } recorder;
    recorder.recompute();
    EXPECT_EQ(recorder.calls, QStringLiteral("23"));
}

TEST_F(SceneObjectTest, AttachParentChangesReachTheAttachedObject)
{
    auto *hook = add<TestBox>();
    auto *hanging = add<TestBox>();
    int hangingChanges = 0;
    QObject::connect(hanging, &DocumentObject::objectChanged, [&] { ++hangingChanges; });

    hanging->attachParentLink().setLink(hook); // the change itself syncs the watch
    // Setting the link is itself a change of the hanging object and may have been counted.
    // Starting from zero leaves just the hook's move.
    hangingChanges = 0;
    hook->setLocation({1, 2, 3});
    EXPECT_EQ(hangingChanges, 1);

    // Clearing the link has to drop the watch on the old parent too, or the hook's later moves
    // would still be announced here.
    hanging->attachParentLink().clearLink();
    hangingChanges = 0;
    hook->setLocation({4, 5, 6});
    EXPECT_EQ(hangingChanges, 0);

    // Attached to oneself or in a ring: changes do not echo forever.
    hanging->attachParentLink().setLink(hanging);
    hanging->setLocation({1, 1, 1});
    // The hanging object is still attached to itself at this point. The next line replaces that
    // link and closes the ring of two.
    hook->attachParentLink().setLink(hanging);
    hanging->attachParentLink().setLink(hook);
    hangingChanges = 0;
    hook->setLocation({7, 7, 7});
    // The hanging object must hear of the hook's move. One extra announcement on the way round the
    // ring is allowed; more would mean that the echo is not stopped.
    EXPECT_GE(hangingChanges, 1);
    EXPECT_LE(hangingChanges, 2);
}

TEST_F(SceneObjectTest, LosingTheAttachParentKeepsTheWorldPlacement)
{
    auto *hook = add<TestBox>();
    hook->setLocation({100, 200, 300});
    hook->setRotation({0, 0, kPi / 2});
    hook->setScale({2, 2, 2});
    auto *hanging = add<TestBox>();
    hanging->setLocation({10, 0, -5});
    hanging->attachParentLink().setLink(hook);
    // Worked out: (10,0,-5) doubled is (20,0,-10), a quarter turn makes it (0,20,-10), and the
    // hook's place brings it to (100,220,290).
    const Transform3D world = hanging->worldTransform();
    const Transform3D local = hanging->localTransform();

    // The id is taken before the removal because the pointer must not be used afterwards. After
    // the undo the hook is looked up again by this id.
    const UniqueId hookId = hook->id();
    inTransaction([&] { doc->removeObject(hookId); });
    EXPECT_TRUE(hanging->attachParentLink().linkedId().isNull());
    // With no parent left, the world placement has to become the local one. Otherwise the object
    // would jump to (10,0,-5).
    expectTransformNear(hanging->localTransform(), world);
    expectTransformNear(hanging->worldTransform(), world);

    // One undo must bring back the hook, the link and the old local placement together. Restoring
    // the link without the placement would apply the hook's transform twice.
    doc->undo();
    auto *restored = qobject_cast<SceneObject *>(doc->objectById(hookId));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(hanging->attachParentLink().linkedObject(), restored);
    expectTransformNear(hanging->localTransform(), local);
    expectTransformNear(hanging->worldTransform(), world);
}

TEST_F(SceneObjectTest, EnteringAContainerMintsAKeyOnce)
{
    auto *layer = add<DesignLayer>();
    auto *first = add<TestBox>();
    // The layer link comes before the call because the key is drawn from the layer's space.
    first->designLayerLink().setLink(layer);
    first->onAssignedToContainer();
    const QString key = first->sortKey();
    EXPECT_FALSE(key.isEmpty());
    first->onAssignedToContainer();
    EXPECT_EQ(first->sortKey(), key); // an object keeps its key

    auto *second = add<TestBox>();
    second->designLayerLink().setLink(layer);
    second->onAssignedToContainer();
    // The second key sorts after the first, so objects line up in the order in which they entered
    // the layer.
    EXPECT_GT(second->sortKey(), key);

    auto *loose = add<TestBox>(); // no layer, no container: no key
    loose->onAssignedToContainer();
    EXPECT_TRUE(loose->sortKey().isEmpty());
}

TEST_F(SceneObjectTest, DuplicateIsAddedDetachedAtTheSameWorldPlacement)
{
    auto *layer = add<DesignLayer>();
    auto *hook = add<TestBox>();
    hook->setLocation({0, 0, 400});
    hook->setRotation({0, 0, 0.5});
    auto *source = add<TestBox>();
    auto *group = groupOf({source});
    group->setLocation({50, 0, 0});
    source->setLocation({1, 2, 3});
    source->attachParentLink().setLink(hook);
    source->designLayerLink().setLink(layer);
    source->onAssignedToContainer();
    source->setLabel(QStringLiteral("spot"));
    // The hook decides this placement and the group's 50 in x plays no part: (1,2,3) turned by 0.5
    // and raised by 400 is about (-0.08,2.23,403).
    const Transform3D world = source->worldTransform();

    SceneObject *copy = nullptr;
    inTransaction([&] { copy = source->duplicate(doc.get()); });
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_NE(copy->id(), source->id());
    EXPECT_EQ(doc->objectById(copy->id()), copy);
    EXPECT_EQ(copy->typeName(), QStringLiteral("TestBox"));
    EXPECT_EQ(copy->label(), QStringLiteral("spot"));
    EXPECT_TRUE(copy->attachParentLink().linkedId().isNull());
    EXPECT_TRUE(copy->parentGroupLink().linkedId().isNull());
    EXPECT_EQ(copy->designLayerLink().linkedObject(), layer);
    // The copy has neither attach parent nor group, so its local placement must hold the source's
    // whole world placement for it to appear in the same spot.
    expectTransformNear(copy->localTransform(), world);
    EXPECT_FALSE(copy->sortKey().isEmpty());
    EXPECT_GT(copy->sortKey(), source->sortKey()); // a new key from the layer
    // The source is untouched.
    EXPECT_EQ(source->attachParentLink().linkedObject(), hook);
    // Still one child: the copy was not slipped into the source's group.
    EXPECT_EQ(group->childrenLink().size(), 1);

    const UniqueId copyId = copy->id();
    // Adding the copy and setting it up happened in one transaction, so a single undo removes it
    // from the document.
    doc->undo();
    EXPECT_EQ(doc->objectById(copyId), nullptr);
    EXPECT_EQ(source->duplicate(nullptr), nullptr);
}

TEST_F(SceneObjectTest, DuplicateCarriesEveryRunTimeDefinitionAndValue)
{
    const auto definition = [](const char *key, AttributeType type, const QVariant &defaultValue) {
        AttributeDefinition d;
        d.key = QString::fromLatin1(key);
        d.type = type;
        d.defaultValue = defaultValue;
        return d;
    };
    AttributeDefinition group;
    group.key = QStringLiteral("Electrical");
    group.label = QStringLiteral("Power");
    // The group's children become attributes under their own keys: "Watts" is looked up below
    // without naming the group.
    group.children = {definition("Watts", AttributeType::Float, 575.0), definition("Volts", AttributeType::Int, 230)};
    group.children[0].quantity = QuantityKind::Power;
    AttributeDefinition gel = definition("Gel", AttributeType::Text, QStringLiteral("L201"));
    gel.options = {QStringLiteral("L201"), QStringLiteral("L202")};
    gel.desc = QStringLiteral("colour");
    AttributeDefinition hidden = definition("Serviced", AttributeType::Bool, false);
    hidden.editorVisible = false;
    hidden.readOnly = true;

    auto *source = add<TestBox>();
    source->applySchema({group, gel, hidden});
    // Each value set here differs from its default, 1000 against 575 for instance. A copy that
    // carried the definitions but not the values would be noticed.
    source->attributeByName(QStringLiteral("Watts"))->fromVariant(1000.0);
    source->attributeByName(QStringLiteral("Volts"))->fromVariant(110);
    source->attributeByName(QStringLiteral("Gel"))->fromVariant(QStringLiteral("L202"));
    source->attributeByName(QStringLiteral("Serviced"))->fromVariant(true);
    source->setLabel(QStringLiteral("spot"));
    source->setLocation({1, 2, 3});

    SceneObject *copy = nullptr;
    inTransaction([&] { copy = source->duplicate(doc.get()); });
    ASSERT_NE(copy, nullptr);
    // Comparing the JSON text checks nested groups, options and flags as far as they are written
    // out, without naming each field.
    EXPECT_EQ(AttributeDefinition::toJson(copy->schema()), AttributeDefinition::toJson(source->schema()));
    ASSERT_EQ(copy->dynamicAttributes().size(), source->dynamicAttributes().size());
    for (size_t i = 0; i < source->dynamicAttributes().size(); ++i) {
        const Attribute *mine = source->dynamicAttributes()[i];
        const Attribute *theirs = copy->dynamicAttributes()[i];
        // Same name and type but another instance: sharing attributes would let an edit of one
        // object change the other.
        EXPECT_NE(theirs, mine);
        EXPECT_EQ(theirs->name(), mine->name());
        EXPECT_EQ(theirs->typeName(), mine->typeName());
    }
    // The whole maps can be compared because the source has no parent, so the world placement
    // given to the copy equals the source's local one.
    QVariantMap expected = source->attributesToVariantMap();
    QVariantMap copied = copy->attributesToVariantMap();
    // Only the key is minted afresh.
    copied.remove(QStringLiteral("SortKey"));
    expected.remove(QStringLiteral("SortKey"));
    EXPECT_EQ(copied, expected);
    // The copy's attributes are its own: the stored text reads back alike.
    copy->attributeByName(QStringLiteral("Watts"))->fromVariant(10.0);
    EXPECT_EQ(source->attributeByName(QStringLiteral("Watts"))->toVariant(), QVariant(1000.0));
    auto *rebuilt = add<TestBox>();
    // Rebuilds the attributes from the stored map alone, as loading does. The fresh object has no
    // schema of its own before this call.
    rebuilt->materializeDynamicAttributes(copy->attributesToVariantMap());
    EXPECT_EQ(AttributeDefinition::toJson(rebuilt->schema()), AttributeDefinition::toJson(copy->schema()));

    // Without run-time attributes the copy has none either.
    auto *plain = add<TestBox>();
    SceneObject *plainCopy = nullptr;
    inTransaction([&] { plainCopy = plain->duplicate(doc.get()); });
    ASSERT_NE(plainCopy, nullptr);
    EXPECT_TRUE(plainCopy->dynamicAttributes().empty());
    // The attribute that stores the schema text is itself added on demand, so an object without a
    // schema must not gain an empty one by being copied.
    EXPECT_EQ(plainCopy->attributeByName(QStringLiteral("InstanceSchema")), nullptr);
    EXPECT_EQ(plainCopy->attributes().size(), plain->attributes().size());
}

TEST_F(SceneObjectTest, DuplicateAfterAnUndoneSchemaKeepsWhatTheStoredSchemaNames)
{
    const auto text = [](const char *key) {
        AttributeDefinition d;
        d.key = QString::fromLatin1(key);
        d.type = AttributeType::Text;
        return d;
    };
    auto *source = add<TestBox>();
    inTransaction([&] {
        source->applySchema({text("Alpha"), text("Keep")});
        source->attributeByName(QStringLiteral("Alpha"))->fromVariant(QStringLiteral("a1"));
        source->attributeByName(QStringLiteral("Keep"))->fromVariant(QStringLiteral("k1"));
    });
    // While the stored text names the live schema, a copy shares it.
    SceneObject *shared = nullptr;
    inTransaction([&] { shared = source->duplicate(doc.get()); });
    ASSERT_NE(shared, nullptr);
    // Compares addresses, not contents: both objects refer to the same schema instance, which
    // saves building it again for each copy.
    EXPECT_EQ(&shared->schema(), &source->schema());

    inTransaction([&] { source->applySchema({text("Keep"), text("Beta")}); });
    // The undo puts the stored schema text back to Alpha and Keep. The two checks below confirm
    // this before copying, since the rest of the test relies on that text as the source of truth.
    doc->undo();
    const QString stored = source->attributesToVariantMap().value(QStringLiteral("InstanceSchema")).toString();
    ASSERT_TRUE(stored.contains(QLatin1String("Alpha"))) << stored.toStdString();
    ASSERT_FALSE(stored.contains(QLatin1String("Beta"))) << stored.toStdString();

    SceneObject *copy = nullptr;
    inTransaction([&] { copy = source->duplicate(doc.get()); });
    ASSERT_NE(copy, nullptr);
    const QVariantMap copied = copy->attributesToVariantMap();
    EXPECT_EQ(copied.value(QStringLiteral("InstanceSchema")).toString(), stored);
    ASSERT_NE(copy->attributeByName(QStringLiteral("Alpha")), nullptr);
    // Alpha's value went out of use when the second schema was applied, and it must be there again
    // after the undo and reach the copy.
    EXPECT_EQ(copy->attributeByName(QStringLiteral("Alpha"))->toVariant(), QVariant(QStringLiteral("a1")));
    EXPECT_EQ(copy->attributeByName(QStringLiteral("Keep"))->toVariant(), QVariant(QStringLiteral("k1")));
    // The copy is what a save and load of the source would give.
    auto *loaded = add<TestBox>();
    const QVariantMap saved = source->attributesToVariantMap();
    // The order matters: this call creates the attributes that the schema names, and the next one
    // fills in their values. Filling first would find no Alpha to write to.
    loaded->materializeDynamicAttributes(saved);
    loaded->attributesFromVariantMap(saved);
    EXPECT_EQ(AttributeDefinition::toJson(copy->schema()), AttributeDefinition::toJson(loaded->schema()));
    ASSERT_EQ(copy->dynamicAttributes().size(), loaded->dynamicAttributes().size());
    for (size_t i = 0; i < copy->dynamicAttributes().size(); ++i)
        EXPECT_EQ(copy->dynamicAttributes()[i]->name(), loaded->dynamicAttributes()[i]->name());
    // A copy of the copy reads the same.
    SceneObject *again = nullptr;
    inTransaction([&] { again = copy->duplicate(doc.get()); });
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->attributeByName(QStringLiteral("Alpha"))->toVariant(), QVariant(QStringLiteral("a1")));
}

TEST_F(SceneObjectTest, DuplicateOutsideAssetDropsAssetLinksOnlyWhileItRuns)
{
    auto *assetHolder = add<TestBox>(); // stands in for an asset definition
    auto *source = add<TestBox>();
    source->parentAssetLink().setLink(assetHolder);

    SceneObject *outside = source->duplicateOutsideAsset(doc.get());
    ASSERT_NE(outside, nullptr);
    EXPECT_TRUE(outside->parentAssetLink().linkedId().isNull());

    // The counter is back: a plain duplicate keeps the link.
    SceneObject *inside = source->duplicate(doc.get());
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->parentAssetLink().linkedObject(), assetHolder);

    // The early return for a null document must leave the counter as it was too. The plain
    // duplicate after it would lose its asset link otherwise.
    EXPECT_EQ(source->duplicateOutsideAsset(nullptr), nullptr);
    EXPECT_EQ(source->duplicate(doc.get())->parentAssetLink().linkedObject(), assetHolder);
}

TEST_F(SceneObjectTest, UnregisteredTypesCannotBeCloned)
{
    SceneObject plain; // "SceneObject" has no creator
    EXPECT_EQ(plain.createUnaddedClone(), nullptr);
    // A copy that cannot be made must leave no half-built object behind, so the count is compared
    // around the call.
    const size_t before = doc->objects().size();
    EXPECT_EQ(plain.duplicate(doc.get()), nullptr);
    EXPECT_EQ(doc->objects().size(), before);

    // A free-standing clone has a new id, no document, an empty key and
    // unresolved links to the source's targets.
    auto *layer = add<DesignLayer>();
    auto *box = add<TestBox>();
    box->designLayerLink().setLink(layer);
    box->setSortKey(QStringLiteral("k"));
    // The caller owns the clone because no document has taken it, hence the unique_ptr.
    std::unique_ptr<SceneObject> clone(box->createUnaddedClone());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->id(), box->id());
    EXPECT_EQ(clone->document(), nullptr);
    EXPECT_TRUE(clone->sortKey().isEmpty());
    // The link keeps the target's id but has no document to look it up in. That is why linkedId
    // matches while linkedObject is null.
    EXPECT_EQ(clone->designLayerLink().linkedId(), layer->id());
    EXPECT_EQ(clone->designLayerLink().linkedObject(), nullptr);
}

TEST_F(SceneObjectTest, RemovingADesignLayerUnderObjectsUndoesAndRedoes)
{
    auto *layer = add<DesignLayer>();
    auto *box = add<TestBox>();
    box->designLayerLink().setLink(layer);
    layer->setLocked(true);
    ASSERT_TRUE(box->isOnLockedDesignLayer());

    // Kept because the layer pointer is not used after the removal. Undo and redo are checked by
    // looking up this id.
    const UniqueId layerId = layer->id();
    inTransaction([&] { doc->removeDesignLayer(layer); });
    EXPECT_EQ(doc->objectById(layerId), nullptr);
    EXPECT_EQ(box->designLayerLink().linkedObject(), nullptr);
    EXPECT_FALSE(box->isOnLockedDesignLayer());
    box->setLocation({1, 2, 3}); // using the object is safe
    box->onAssignedToContainer();

    doc->undo();
    auto *back = qobject_cast<DesignLayer *>(doc->objectById(layerId));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(box->designLayerLink().linkedObject(), back);
    // The lock was set before the removal, so undo has to restore the layer's own state as well as
    // the link to it.
    EXPECT_TRUE(box->isOnLockedDesignLayer());

    // Redo has to clear the link again along with the layer, or the object would point to a layer
    // that the document no longer holds.
    doc->redo();
    EXPECT_EQ(doc->objectById(layerId), nullptr);
    EXPECT_EQ(box->designLayerLink().linkedObject(), nullptr);
    EXPECT_FALSE(box->isOnLockedDesignLayer());
    EXPECT_TRUE(box->isEffectivelyVisible());
}

TEST_F(SceneObjectTest, SheetsGiveKeysAndStripOrganisationFromCopies)
{
    auto *layer = add<DesignLayer>();
    auto *type = add<ObjectType>();
    auto *department = add<Department>();
    auto *source = add<TestBox>();
    source->designLayerLink().setLink(layer);
    source->objectTypeLink().setLink(type);
    source->departmentLink().setLink(department);

    // Makes a sheet the active space. The copies below go to the active space, not to where the
    // source belongs.
    GeneralSceneDescription *sheet = activeSheet();
    SceneObject *copy = source->duplicate(doc.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(sheet->containsMember(copy));
    // A copy on a sheet drops its layer, type and department, unlike the copy in the model space
    // at the end of this test.
    EXPECT_TRUE(copy->designLayerLink().linkedId().isNull());
    EXPECT_TRUE(copy->objectTypeLink().linkedId().isNull());
    EXPECT_TRUE(copy->departmentLink().linkedId().isNull());
    EXPECT_FALSE(copy->sortKey().isEmpty()); // from the sheet's space

    SceneObject *second = source->duplicate(doc.get());
    // Keys from one sheet rise with each copy, so later copies sort after earlier ones.
    EXPECT_GT(second->sortKey(), copy->sortKey());

    // The model space keeps the organisation of copies.
    activeModelSpace();
    SceneObject *modelCopy = source->duplicate(doc.get());
    EXPECT_EQ(modelCopy->designLayerLink().linkedObject(), layer);
    EXPECT_EQ(modelCopy->departmentLink().linkedObject(), department);
}
