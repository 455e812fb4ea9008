/*
 * Checks how groups and composites measure, list, copy, lose and adopt their children. Each test
 * builds boxes with known rectangles in the fixture's fresh document and ties them together with
 * groupOf, which writes both the group's child list and the child's parent link. Edits that are to
 * be undone as one step run through inTransaction, and doc->undo() then takes that step back. The
 * last two tests build broken structures on purpose, such as a group listing itself, to show that
 * the walks end and that a WorldBoundsMemo does not alter a result.
 */
#include "SceneObjectFixtures.h"

#include "scene/data/document/Transaction.h"
#include "scene/data/document/WorldBoundsMemo.h"
#include "scene/data/rig/SceneObject3D.h"

#include <cmath>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Used for quarter turns: angles are in radians, and a positive turn about Z carries +X towards
// +Y.
constexpr double kPi = 3.14159265358979323846;

using SceneGroupTest = SceneFixture;

// The rectangle is relative to the location, so its own x and y shift the box too: QRectF(20, -5,
// 5, 5) at the origin covers x 20 to 25 and y -5 to 0. The box is returned so that the call can
// wrap add<TestBox>() directly.
TestBox *boxAt(TestBox *box, const QRectF &size, const glm::dvec3 &location = {})
{
    box->size = size;
    box->setLocation(location);
    return box;
}

} // namespace

TEST_F(SceneGroupTest, BoundsAndKeyPointsUniteNonEmptyChildren)
{
    auto *empty = add<SceneGroup>();
    EXPECT_EQ(empty->worldBounds(), QRectF(0, 0, 0, 0));
    EXPECT_TRUE(empty->keyVertices().isEmpty());

    auto *a = boxAt(add<TestBox>(), QRectF(0, 0, 10, 10));
    auto *b = boxAt(add<TestBox>(), QRectF(20, -5, 5, 5));
    // Placed far out so that a wrong union would show: counting this point would stretch the group
    // below to x 1000.
    auto *dot = boxAt(add<TestBox>(), QRectF(1000, 1000, 0, 0)); // zero size: skipped
    auto *onlyDots = groupOf({dot});
    EXPECT_EQ(onlyDots->worldBounds(), QRectF(0, 0, 0, 0));
    EXPECT_TRUE(onlyDots->keyVertices().isEmpty());

    auto *group = groupOf({a, dot, b});
    // x runs from 0 to 25 (a's left edge to b's right edge) and y from -5 to 10 (b's top to a's
    // bottom), hence width 25 and height 15.
    EXPECT_EQ(group->worldBounds(), QRectF(0, -5, 25, 15));
    // The corners start at the smallest x and y and go along x first. The lists are compared in
    // order, so another starting corner or direction fails.
    const QList<QPointF> expected{{0, -5}, {25, -5}, {25, 10}, {0, 10}};
    EXPECT_EQ(group->keyVertices(), expected);

    // A nested group's bounds take part, and a thin (zero-width) child counts.
    auto *line = boxAt(add<TestBox>(), QRectF(-7, 0, 0, 3));
    auto *outer = groupOf({group, line});
    // The line moves the left edge from 0 to -7 while the right edge stays at 25, which makes the
    // width 32. Its height of 3 is what sets it apart from the skipped dot.
    EXPECT_EQ(outer->worldBounds(), QRectF(-7, -5, 32, 15));
}

TEST_F(SceneGroupTest, DescendantsArePreOrder)
{
    auto *a = add<TestBox>();
    auto *b = add<TestBox>();
    auto *c = add<TestBox>();
    auto *inner = groupOf({b, c});
    auto *d = add<TestBox>();
    auto *outer = groupOf({a, inner, d});
    // A group comes directly before its own children, and its next sibling follows only after
    // them; the outer group itself is not in the list.
    const QList<SceneObject *> expected{a, inner, b, c, d};
    EXPECT_EQ(outer->descendantSceneObjects(), expected);
    EXPECT_TRUE(add<SceneGroup>()->descendantSceneObjects().isEmpty());
}

TEST_F(SceneGroupTest, DuplicateCopiesTheTreeAtTheSameWorldPlacement)
{
    auto *a = boxAt(add<TestBox>(), QRectF(0, 0, 1, 1), {100, 0, 0});
    auto *b = boxAt(add<TestBox>(), QRectF(0, 0, 1, 1), {0, 50, 0});
    b->setRotation({0, 0, 0.25});
    auto *nestedChild = boxAt(add<TestBox>(), QRectF(0, 0, 1, 1), {7, 8, 9});
    auto *nested = groupOf({nestedChild});
    // The groups are moved after they were filled, so the children move along in the world while
    // their local locations stay as set.
    nested->setLocation({-20, 0, 0});
    auto *group = groupOf({a, b, nested});
    group->setLocation({1000, 0, 0});
    group->setRotation({0, 0, kPi / 2});
    auto *outer = groupOf({group}); // the source group itself lies in a group
    outer->setLocation({0, 500, 0});

    const size_t before = doc->objects().size();
    SceneObject *copied = nullptr;
    // Run in a single transaction so that the one undo at the end can take back all five added
    // objects.
    inTransaction([&] { copied = group->duplicate(doc.get()); });
    auto *copy = qobject_cast<SceneGroup *>(copied);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(doc->objects().size(), before + 5); // a, b, nestedChild, nested, group
    EXPECT_EQ(doc->objects().back().get(), copy);  // the group is added last

    // A top-level copy at the source's world placement.
    EXPECT_TRUE(copy->parentGroupLink().linkedId().isNull());
    // The source group lies in outer, so its world location is (1000, 500, 0). The copy has no
    // parent and must carry outer's offset of 500 in its own location.
    expectTransformNear(copy->worldTransform(), group->worldTransform());

    const auto &children = copy->childrenLink().linkedObjects();
    ASSERT_EQ(children.size(), 3u);
    // In the order given to groupOf, since the copies are compared with the sources by index.
    const SceneObject *sources[] = {a, b, nested};
    for (size_t i = 0; i < 3; ++i) {
        auto *child = qobject_cast<SceneObject *>(children[i]);
        ASSERT_NE(child, nullptr);
        EXPECT_NE(child, sources[i]);
        EXPECT_EQ(child->parentGroupLink().linkedObject(), copy);
        // For a, the local (100, 0, 0) is turned a quarter to (0, 100, 0) and lands at (1000, 600,
        // 0). Checking the local transform as well shows that the group's placement was not worked
        // into the children.
        expectTransformNear(child->worldTransform(), sources[i]->worldTransform(), 1e-7);
        expectTransformNear(child->localTransform(), sources[i]->localTransform(), 1e-7);
    }
    auto *nestedCopy = qobject_cast<SceneGroup *>(children[2]);
    ASSERT_NE(nestedCopy, nullptr);
    ASSERT_EQ(nestedCopy->childrenLink().size(), 1);
    auto *nestedChildCopy = qobject_cast<SceneObject *>(nestedCopy->childrenLink().linkedObjects()[0]);
    ASSERT_NE(nestedChildCopy, nullptr);
    EXPECT_NE(nestedChildCopy, nestedChild);
    EXPECT_EQ(nestedChildCopy->parentGroupLink().linkedObject(), nestedCopy);
    expectTransformNear(nestedChildCopy->worldTransform(), nestedChild->worldTransform(), 1e-7);

    // The sources are untouched and one undo takes every copy away.
    EXPECT_EQ(group->childrenLink().size(), 3);
    EXPECT_EQ(a->parentGroupLink().linkedObject(), group);
    doc->undo();
    EXPECT_EQ(doc->objects().size(), before);
    // Without a document to add to, no copy is made and the result is null.
    EXPECT_EQ(group->duplicate(nullptr), nullptr);
}

TEST_F(SceneGroupTest, RemovingAChildDropsItQuietly)
{
    auto *a = add<TestBox>();
    auto *b = add<TestBox>();
    auto *group = groupOf({a, b});
    int groupChanges = 0;
    QObject::connect(group, &DocumentObject::objectChanged, [&] { ++groupChanges; });

    // Copied out before the removal, because the object should not be asked for its id afterwards.
    const UniqueId aId = a->id();
    inTransaction([&] { doc->removeObject(aId); });
    EXPECT_EQ(group->childrenLink().size(), 1);
    EXPECT_FALSE(group->childrenLink().contains(aId));
    // The group loses a link here, yet it must not announce objectChanged for it.
    EXPECT_EQ(groupChanges, 0);
    EXPECT_EQ(doc->objectById(group->id()), group); // an emptied group stays

    doc->undo();
    ASSERT_EQ(group->childrenLink().size(), 2);
    // Undo puts the child back at its old place at the front, not at the end of the list.
    EXPECT_EQ(group->childrenLink().ids()[0], aId);
    // Compared with what the document finds under the id rather than with a, so the test does not
    // depend on undo bringing back the same instance.
    EXPECT_EQ(group->childrenLink().linkedObjects()[0], doc->objectById(aId));
}

TEST_F(SceneGroupTest, CompositeAdoptsChildrenWithTheirPlacement)
{
    auto *composite = add<TestComposite>();
    EXPECT_EQ(CompositeObject().typeName(), QStringLiteral("CompositeObject"));
    composite->setLocation({100, 0, 0});
    auto *child = add<TestBox>();
    child->setLocation({5, 6, 7});

    inTransaction([&] {
        // A null child is ignored: the size checked below is 1, not 2.
        composite->addChild(nullptr);
        composite->addChild(child);
    });
    EXPECT_EQ(composite->childrenLink().size(), 1);
    EXPECT_EQ(child->parentGroupLink().linkedObject(), composite);
    // The location is kept as it was and now counts as local to the composite, so in the world the
    // child shifts from x 5 to x 105.
    EXPECT_EQ(child->location(), glm::dvec3(5, 6, 7));
    expectVecNear(child->worldTransform().location, {105, 6, 7});

    // A single undo clears both sides of the tie, the composite's list and the child's parent
    // link.
    doc->undo();
    EXPECT_EQ(composite->childrenLink().size(), 0);
    EXPECT_TRUE(child->parentGroupLink().linkedId().isNull());
}

TEST_F(SceneGroupTest, AGroupInsideItselfDoesNotHangTheWalks)
{
    // Only a damaged file can build this; the walks must still end.
    auto *a = boxAt(add<TestBox>(), QRectF(0, 0, 4, 4));
    auto *group = groupOf({a});
    // The loop is closed in both directions, since bounds and descendants go down through the
    // children while world placement goes up through the parent.
    group->childrenLink().addLink(group);
    group->parentGroupLink().setLink(group);

    EXPECT_EQ(group->worldBounds(), QRectF(0, 0, 4, 4));
    // The group turns up once among its own descendants, as the child it lists, but is not entered
    // a second time.
    const QList<SceneObject *> expected{a, group};
    EXPECT_EQ(group->descendantSceneObjects(), expected);
    (void)group->worldMatrix();
    (void)a->worldTransform();
    (void)a->isEffectivelyVisible();

    SceneObject *copy = group->duplicate(doc.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(qobject_cast<SceneGroup *>(copy)->childrenLink().size(), 1); // the inner self is left out
}

// Under a memo every object measures as it does alone, whatever order the
// walks take: shared children, a group listed twice, a group inside itself
// and nesting past the walk's depth limit included. Once the memo is gone a
// change shows again.
TEST_F(SceneGroupTest, AMemoKeepsEveryObjectsBoundsAsMeasuredAlone)
{
    std::vector<SceneObject *> all;
    // Returns the pointer with its concrete type, so an object can be recorded and still be used
    // as a TestBox or a group in the same expression.
    const auto keep = [&all](auto *object) {
        all.push_back(object);
        return object;
    };
    auto *a = keep(boxAt(add<TestBox>(), QRectF(0, 0, 4, 4)));
    auto *b = keep(boxAt(add<TestBox>(), QRectF(10, -3, 2, 2)));
    auto *part = keep(add<SceneObject3D>());
    // In the plan this mesh covers 30 by 12 from (5, 5), so together with b the inner group spans
    // x 5 to 35 and y -3 to 17.
    part->setMesh({{0, 0, 0}, {30, 0, 0}, {0, 12, 0}}, {});
    part->setLocation({5, 5, 0});
    // b sits in two groups; the outer one lists its inner group after b, so
    // the walk meets b a second time inside it.
    auto *inner = keep(groupOf({b, part}));
    auto *outer = keep(groupOf({a, inner}));
    outer->childrenLink().addLink(b);
    // groupOf turns a's parent link to the newest group while the earlier ones still list it. None
    // of these groups is moved, so a keeps its world place.
    auto *twice = keep(groupOf({a}));
    twice->childrenLink().addLink(inner);
    twice->childrenLink().addLink(inner);
    auto *selfish = keep(groupOf({a}));
    selfish->childrenLink().addLink(selfish);
    // Deeper than the walk goes: the outermost groups leave the box out.
    SceneObject *chain = keep(boxAt(add<TestBox>(), QRectF(-50, -50, 1, 1)));
    for (int i = 0; i < 1030; ++i)
        chain = keep(groupOf({chain}));

    // The reference values, measured before any memo exists.
    std::vector<QRectF> alone;
    for (SceneObject *object : all)
        alone.push_back(object->worldBounds());
    ASSERT_EQ(outer->worldBounds(), QRectF(0, -3, 35, 20));
    ASSERT_EQ(alone.back(), QRectF(0, 0, 0, 0)) << "past the depth limit the walk stops";

    // Both orders matter: forwards, parts are measured before the groups built from them;
    // reversed, the outermost group comes first and its walk reaches the inner ones.
    for (const bool reversed : {false, true}) {
        // Nothing is passed on to worldBounds(): the memo takes effect by being alive, and it ends
        // with each pass of this loop.
        const WorldBoundsMemo memo;
        for (size_t n = 0; n < all.size(); ++n) {
            const size_t i = reversed ? all.size() - 1 - n : n;
            EXPECT_EQ(all[i]->worldBounds(), alone[i]) << "object " << i << (reversed ? " (reversed)" : "");
        }
        // By now every object has been measured under this memo, so this round checks that
        // repeated requests still agree.
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(all[i]->worldBounds(), alone[i]) << "object " << i << " again";
    }

    // Only a's left edge changes the union: x now runs from -20 to 35, which gives the width of
    // 55.
    a->setLocation({-20, 0, 0});
    EXPECT_EQ(outer->worldBounds(), QRectF(-20, -3, 55, 20)) << "without a memo a move shows";
    {
        // A new memo must start from the present state and not bring back bounds from the earlier
        // ones.
        const WorldBoundsMemo memo;
        EXPECT_EQ(outer->worldBounds(), QRectF(-20, -3, 55, 20));
    }
}
