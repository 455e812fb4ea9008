// One owner referring to one target more than once: removing the target must
// clear every reference, undo must bring every one back, and the graph must
// count each of them.
#include "SceneObjectFixtures.h"
#include "SelfListingGroups.h"

#include "scene/data/document/AttributeKinds.h"

#include <functional>

using namespace VRO;
using namespace VRO::testing;

namespace {

using RepeatedReferenceTest = SceneFixture;

// The test picks the counter after linking. When the target ends up as a child of the group it
// counts child entries instead, so the `held` of the two list cases, which returns 0, is not
// called.
struct Case
{
    const char *name;
    // Makes `owner` refer to `target`; returns the number of references made.
    std::function<int(SceneObject *owner, SceneObject *target, SceneGroup *group)> link;
    // How many references the owner holds to `target` right now.
    std::function<int(SceneObject *owner, SceneObject *target)> held;
};

// Adds two comparisons, giving 0, 1 or 2. It compares the resolved pointers, so a link that still
// stores the id but resolves to null does not count.
int placementLinks(SceneObject *owner, SceneObject *target)
{
    return int(owner->attachParentLink().linkedObject() == target)
           + int(owner->parentGroupLink().linkedObject() == target);
}

// Counts instead of asking whether the target is contained, because the same child may be listed
// several times and each entry is a reference of its own.
int childEntries(SceneGroup *group, SceneObject *target)
{
    const auto &list = group->childrenLink().linkedObjects();
    return int(std::count(list.begin(), list.end(), target));
}

} // namespace

TEST_F(RepeatedReferenceTest, RemovingTheTargetClearsEveryReferenceAndUndoRestoresThem)
{
    const Case cases[] = {
        {"attach parent and parent group",
         [](SceneObject *owner, SceneObject *target, SceneGroup *) {
             owner->attachParentLink().setLink(target);
             owner->parentGroupLink().setLink(target);
             return 2;
         },
         placementLinks},
        {"the same child listed twice",
         [](SceneObject *, SceneObject *target, SceneGroup *group) {
             group->childrenLink().addLink(target);
             group->childrenLink().addLink(target);
             return 2;
         },
         [](SceneObject *, SceneObject *) { return 0; }},
        {"listed three times between others",
         [](SceneObject *, SceneObject *target, SceneGroup *group) {
             for (int i = 0; i < 3; ++i)
                 group->childrenLink().addLink(target);
             return 3;
         },
         [](SceneObject *, SceneObject *) { return 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document per case keeps the objects and undo steps of one case out of the next.
        doc = std::make_unique<Document>();
        auto *target = add<TestBox>();
        // Target and owner sit at different non-zero places, so an owner that lost its parent's
        // offset on removal would show a changed world matrix further down.
        target->setLocation({100, 50, 0});
        auto *owner = add<TestBox>();
        owner->setLocation({1, 2, 0});
        auto *other = add<TestBox>();
        auto *group = add<SceneGroup>();
        // `other` goes in before and after the links, so in the last case the list reads other,
        // target, target, target, other. Removal then has to take entries out of the middle and
        // leave both neighbours.
        group->childrenLink().addLink(other);
        int made = 0;
        inTransaction([&] { made = c.link(owner, target, group); });
        group->childrenLink().addLink(other);
        // Decided once while the target is still listed. Asking again after the removal would give
        // false and switch the checks to the wrong referrer.
        const bool inGroup = childEntries(group, target) > 0;
        SceneObject *referrer = inGroup ? static_cast<SceneObject *>(group) : owner;
        // Captures `target` by reference, so after an undo it counts the object `target` was last
        // set to. It must not be called between a removal and that reassignment.
        auto held = [&] { return inGroup ? childEntries(group, target) : c.held(owner, target); };
        ASSERT_EQ(held(), made);
        EXPECT_EQ(doc->dependencyGraph().referenceCount(referrer->id(), target->id()), made);
        const glm::dmat4 ownerWorld = owner->worldMatrix();

        // The id is copied first because the pointer must not be read once the object is removed.
        const UniqueId targetId = target->id();
        inTransaction([&] { doc->removeObject(targetId); });
        ASSERT_EQ(doc->objectById(targetId), nullptr);
        // No pointer outlives the target (AddressSanitizer reads these).
        for (const auto &object : doc->objects())
            if (auto *scene = qobject_cast<SceneObject *>(object.get()))
                (void)scene->worldMatrix();
        EXPECT_TRUE(referrer->attachParentLink().linkedId().isNull());
        EXPECT_TRUE(referrer->parentGroupLink().linkedId().isNull());
        EXPECT_FALSE(group->childrenLink().contains(targetId));
        EXPECT_EQ(childEntries(group, other), 2);
        EXPECT_TRUE(doc->dependencyGraph().dependents(targetId).empty());
        (void)group->worldBounds();
        // The owner keeps its world placement.
        const glm::dmat4 afterRemove = owner->worldMatrix();
        // Compares the xyz part of all four columns: three for the axes and the last for the
        // translation.
        for (int col = 0; col < 4; ++col)
            expectVecNear(glm::dvec3(afterRemove[col]), glm::dvec3(ownerWorld[col]));

        doc->undo();
        // A failed lookup gives null, which the cast passes on, so the assertion below still
        // catches it.
        target = static_cast<TestBox *>(doc->objectById(targetId));
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(held(), made);
        EXPECT_EQ(doc->dependencyGraph().referenceCount(referrer->id(), targetId), made);
        (void)owner->worldMatrix();
        (void)group->worldBounds();

        // The redo removes the target again, which makes the pointer just fetched stale. The
        // checks here therefore use only `targetId`.
        doc->redo();
        EXPECT_EQ(doc->objectById(targetId), nullptr);
        EXPECT_FALSE(group->childrenLink().contains(targetId));
        EXPECT_TRUE(owner->attachParentLink().linkedId().isNull());
        EXPECT_TRUE(owner->parentGroupLink().linkedId().isNull());
        EXPECT_TRUE(doc->dependencyGraph().dependents(targetId).empty());
        for (const auto &object : doc->objects())
            if (auto *scene = qobject_cast<SceneObject *>(object.get()))
                (void)scene->worldMatrix();

        doc->undo();
        target = static_cast<TestBox *>(doc->objectById(targetId)); // brought back as a new object
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(held(), made);
        EXPECT_EQ(doc->dependencyGraph().referenceCount(referrer->id(), targetId), made);
    }
}

TEST_F(RepeatedReferenceTest, ClearingOneOfTwoLinksKeepsTheOtherCounted)
{
    auto *target = add<TestBox>();
    auto *owner = add<TestBox>();
    owner->attachParentLink().setLink(target);
    owner->parentGroupLink().setLink(target);
    EXPECT_EQ(doc->dependencyGraph().referenceCount(owner->id(), target->id()), 2);

    // Two links from one owner to one target count as 2, and clearing one takes off exactly one.
    // If the graph dropped the pair outright, the removal below would not find the remaining link.
    owner->attachParentLink().clearLink();
    EXPECT_EQ(doc->dependencyGraph().referenceCount(owner->id(), target->id()), 1);
    ASSERT_EQ(doc->dependencyGraph().dependents(target->id()), std::vector<UniqueId>{owner->id()});

    // The remaining link is still found and cleared when the target goes.
    doc->removeObject(target->id());
    EXPECT_EQ(owner->parentGroupLink().linkedObject(), nullptr);
    EXPECT_TRUE(owner->parentGroupLink().linkedId().isNull());
    (void)owner->worldMatrix();

    // Removing an entry the list does not hold takes nothing off the graph.
    auto *a = add<TestBox>();
    auto *b = add<TestBox>();
    auto *group = add<SceneGroup>();
    group->childrenLink().addLink(a);
    // The list holds only `a`, so asking it to remove `b` must leave the count for `a` at 1.
    group->childrenLink().removeLink(b);
    EXPECT_EQ(doc->dependencyGraph().referenceCount(group->id(), a->id()), 1);
}

TEST_F(RepeatedReferenceTest, SuppressedRemovalLeavesNoPointerToTheTarget)
{
    auto *target = add<TestBox>();
    auto *owner = add<TestBox>();
    auto *group = add<SceneGroup>();
    owner->attachParentLink().setLink(target);
    owner->parentGroupLink().setLink(target);
    group->childrenLink().addLink(target);
    group->childrenLink().addLink(target);
    const UniqueId targetId = target->id();

    // Undo recording is off only around the removal itself, so the links have to be cleared even
    // when no undo step is being recorded.
    doc->setUndoSuppressed(true);
    doc->removeObject(targetId);
    doc->setUndoSuppressed(false);
    EXPECT_EQ(owner->attachParentLink().linkedObject(), nullptr);
    EXPECT_EQ(owner->parentGroupLink().linkedObject(), nullptr);
    // Passes for an emptied list as well as for entries left as null. Only an entry that still
    // points somewhere fails.
    for (DocumentObject *entry : group->childrenLink().linkedObjects())
        EXPECT_EQ(entry, nullptr);
    (void)owner->worldMatrix();
    (void)group->worldBounds();
}

TEST_F(RepeatedReferenceTest, GroupsListingThemselvesFinishAtOnce)
{
    for (const SelfListingShape &shape : kSelfListingShapes) {
        SCOPED_TRACE(shape.name);
        doc = std::make_unique<Document>();
        auto *leaf = add<TestBox>();
        leaf->size = QRectF(0, 0, 3, 4);
        auto *top = add<SceneGroup>();
        top->childrenLink().addLink(leaf);
        // The first callback supplies new groups and the second puts the one shared leaf into a
        // rung, so the leaf can be reached along several paths.
        buildSelfListing(
            top, shape, [this] { return add<SceneGroup>(); },
            [leaf](SceneGroup *rung) { rung->childrenLink().addLink(leaf); });
        EXPECT_EQ(top->worldBounds(), QRectF(0, 0, 3, 4));
        // Neither the bounds nor the four vertices depend on the shape, so a leaf reached along
        // many paths must contribute only once.
        EXPECT_EQ(top->keyVertices().size(), 4);
        // The expected size is the leaf, one group per ladder step, and one more if there are self
        // entries, however many. A ladder of 2 with 3 self entries gives 1 + 2 + 1 = 4.
        const QList<SceneObject *> all = top->descendantSceneObjects();
        // Every object once.
        EXPECT_EQ(all.size(), 1 + shape.ladder + (shape.selfEntries > 0 ? 1 : 0));
        SceneObject *copy = top->duplicate(doc.get());
        // A ladder of 2 gives 1 + 2 * 2 = 5 descendants in the copy: the top's own leaf, then a
        // group and a leaf per rung. Self entries add nothing here, unlike in the count above.
        ASSERT_NE(copy, nullptr);
        // Each group is copied once, with its own copy of the shared leaf.
        EXPECT_EQ(qobject_cast<SceneGroup *>(copy)->descendantSceneObjects().size(), 1 + 2 * shape.ladder);
    }
}
