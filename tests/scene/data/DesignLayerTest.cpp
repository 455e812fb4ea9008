/*
 * Checks how a layer stacks its objects by string sort keys, where "4" sorts below "a1" and "a2h"
 * falls between "a2" and "a3". The fixture builds one layer with five boxes, and its helpers
 * translate between 1-based object numbers, keys and the order the layer reports. Moves go through
 * the layer's front, back, forward and backward operations, after which both the keys written and
 * the resulting order are compared. The tests also pin the layer's cached highest key, the
 * difference between linked and listed objects, and the single undo step a move makes.
 */
#include "scene/data/organisation/DesignLayer.h"

#include "SceneObjectFixtures.h"

#include "scene/data/document/SortKey.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <vector>

using namespace VRO;
using VRO::testing::TestBox;

namespace {

enum class Op { Front, Back, Forward, Backward };

const char *opName(Op op)
{
    switch (op) {
    case Op::Front: return "front";
    case Op::Back: return "back";
    case Op::Forward: return "forward";
    case Op::Backward: return "backward";
    }
    return "";
}

// One layer holding O1..O5, added to a fresh layer so that they hold "a1" to
// "a5".
class DesignLayerTest : public VRO::testing::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        layer = add<DesignLayer>();
        for (int i = 0; i < 5; ++i)
            objects.push_back(onLayer(layer));
    }

    // Sets both relations, since sortedChildren() goes by the box's link and children() by the
    // layer's list. A call made later in a test draws the layer's next key, "a6" after the first
    // five.
    TestBox *onLayer(DesignLayer *target)
    {
        auto *box = add<TestBox>();
        box->designLayerLink().setLink(target);
        target->addChild(box);
        return box;
    }

    // Takes 1-based numbers and keeps their sequence, so {4, 2} returns O4, then O2. The numbers
    // must lie within 1 to 5, as they index the vector directly.
    std::vector<SceneObject *> pick(const std::vector<int> &numbers) const
    {
        std::vector<SceneObject *> picked;
        for (int n : numbers)
            picked.push_back(objects[size_t(n - 1)]);
        return picked;
    }

    // Lists the keys in creation order, not stacking order, so the first entry belongs to O1
    // wherever it is stacked.
    QStringList keys() const
    {
        QStringList result;
        for (const SceneObject *object : objects)
            result << object->sortKey();
        return result;
    }

    // The object numbers (1-based) in stacking order, bottom first.
    std::vector<int> order() const
    {
        std::vector<int> numbers;
        // An object that is not one of O1..O5 makes std::find return the end and comes out as 6,
        // so a stray object shows up as a mismatch.
        for (const SceneObject *object : layer->sortedChildren())
            numbers.push_back(int(std::find(objects.begin(), objects.end(), object) - objects.begin()) + 1);
        return numbers;
    }

    void run(Op op, const std::vector<SceneObject *> &scope, const std::vector<SceneObject *> &moving)
    {
        switch (op) {
        case Op::Front: layer->sendToFront(scope, moving); break;
        case Op::Back: layer->sendToBack(scope, moving); break;
        case Op::Forward: layer->bringForward(scope, moving); break;
        case Op::Backward: layer->sendBackward(scope, moving); break;
        }
    }

    DesignLayer *layer = nullptr;
    std::vector<SceneObject *> objects;
};

} // namespace

TEST_F(DesignLayerTest, NewLayerHasItsDefaultsInOrder)
{
    DesignLayer fresh;
    EXPECT_EQ(fresh.typeName(), "DesignLayer");
    const char *names[] = {"Name", "Description", "Visibility", "Locked", "StackOrder", "DesignLayerScale", "Type"};
    const auto &attributes = fresh.attributes();
    // Guards the unsigned subtraction that follows, which would wrap if there were fewer
    // attributes than names. The names are matched against the tail of the list, so attributes
    // ahead of them play no part.
    ASSERT_GE(attributes.size(), std::size(names));
    const size_t first = attributes.size() - std::size(names);
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(attributes[first + i]->name(), QString::fromLatin1(names[i]));
    EXPECT_EQ(fresh.visibility(), 1.0);
    EXPECT_EQ(fresh.designLayerScale(), 1.0);
    EXPECT_FALSE(fresh.isLocked());
    EXPECT_TRUE(fresh.layerType().isEmpty());
    // Without a document to scan, minting starts at "a1".
    EXPECT_EQ(fresh.mintSortKey(nullptr), "a1");
}

TEST_F(DesignLayerTest, ObjectsAddedToAFreshLayerCountUp)
{
    EXPECT_EQ(keys(), QStringList({"a1", "a2", "a3", "a4", "a5"}));
    EXPECT_EQ(order(), std::vector<int>({1, 2, 3, 4, 5}));
    EXPECT_EQ(onLayer(layer)->sortKey(), "a6");
}

// Every case runs the member form inside one transaction: the keys and the
// order it gives, then undo restores "a1".."a5" and redo brings the result back.
TEST_F(DesignLayerTest, StackingOperationsGiveTheirKeysAsOneUndoStep)
{
    // Movers keep their relative stacking order whatever order they are named in: Front {4, 2}
    // gives O2 "a6" and O4 "a7". Forward {2, 4} takes each past its own neighbour: O2 lands
    // between "a3" and "a5" as "a4", a key that is free because O4 moves too, and O4 passes O5 to
    // "a6".
    struct Case
    {
        Op op;
        // Adjacent movers travel as a block: Backward {3, 4} passes O2 and takes "a1h" and "a1q",
        // both between "a1" and "a2".
        std::vector<int> moving;
        // Indexed by object, while `order` is indexed by stacking position. A list equal to the
        // initial keys marks a case that must do nothing, such as Front {5}, where O5 is already
        // on top.
        QStringList keys;
        std::vector<int> order;
    } cases[] = {
        {Op::Front, {2}, {"a1", "a6", "a3", "a4", "a5"}, {1, 3, 4, 5, 2}},
        {Op::Front, {4, 2}, {"a1", "a6", "a3", "a7", "a5"}, {1, 3, 5, 2, 4}},
        {Op::Front, {5}, {"a1", "a2", "a3", "a4", "a5"}, {1, 2, 3, 4, 5}},
        {Op::Front, {5, 4, 3, 2, 1}, {"a1", "a2", "a3", "a4", "a5"}, {1, 2, 3, 4, 5}},
        {Op::Back, {4}, {"a1", "a2", "a3", "4", "a5"}, {4, 1, 2, 3, 5}},
        {Op::Back, {2, 4}, {"a1", "4", "a3", "7", "a5"}, {2, 4, 1, 3, 5}},
        {Op::Back, {2, 3, 4, 5}, {"a1", "4", "7", "8", "9"}, {2, 3, 4, 5, 1}},
        {Op::Back, {1, 2, 3, 4, 5}, {"a1", "a2", "a3", "a4", "a5"}, {1, 2, 3, 4, 5}},
        {Op::Forward, {2}, {"a1", "a3h", "a3", "a4", "a5"}, {1, 3, 2, 4, 5}},
        {Op::Forward, {5}, {"a1", "a2", "a3", "a4", "a5"}, {1, 2, 3, 4, 5}},
        {Op::Forward, {2, 3}, {"a1", "a48", "a4h", "a4", "a5"}, {1, 4, 2, 3, 5}},
        {Op::Forward, {3, 4}, {"a1", "a2", "a5h", "a6", "a5"}, {1, 2, 5, 3, 4}},
        {Op::Forward, {2, 4}, {"a1", "a4", "a3", "a6", "a5"}, {1, 3, 2, 5, 4}},
        {Op::Backward, {4}, {"a1", "a2", "a3", "a2h", "a5"}, {1, 2, 4, 3, 5}},
        {Op::Backward, {1}, {"a1", "a2", "a3", "a4", "a5"}, {1, 2, 3, 4, 5}},
        {Op::Backward, {3, 4}, {"a1", "a2", "a1h", "a1q", "a5"}, {1, 3, 4, 2, 5}},
        {Op::Backward, {2, 4}, {"a1", "4", "a3", "a2", "a5"}, {2, 1, 4, 3, 5}},
    };
    const QStringList initial = keys();
    for (const Case &c : cases) {
        SCOPED_TRACE(opName(c.op));
        SCOPED_TRACE(::testing::PrintToString(c.moving));
        // The scope in scrambled order: neither list's order matters.
        const std::vector<SceneObject *> scope = pick({3, 5, 1, 4, 2});
        // A move that leaves the stacking as it was must write no key, send no change signal and
        // leave no undo step, even inside a transaction.
        const bool changes = c.keys != initial;

        int changeSignals = 0;
        std::vector<QMetaObject::Connection> watches;
        for (SceneObject *object : objects)
            watches.push_back(QObject::connect(object, &DocumentObject::objectChanged, [&changeSignals] { ++changeSignals; }));
        doc->openTransaction(QStringLiteral("Stack"));
        run(c.op, scope, pick(c.moving));
        doc->commitTransaction();
        // The lambdas refer to changeSignals, which ends with this iteration, so they have to be
        // disconnected before the objects change again in the next one.
        for (const auto &watch : watches)
            QObject::disconnect(watch);

        EXPECT_EQ(keys(), c.keys);
        EXPECT_EQ(order(), c.order);
        EXPECT_EQ(doc->canUndo(), changes);
        EXPECT_EQ(changeSignals > 0, changes);
        if (!changes)
            continue;
        doc->undo();
        EXPECT_EQ(keys(), initial);
        EXPECT_FALSE(doc->canUndo());
        doc->redo();
        EXPECT_EQ(keys(), c.keys);
        // Returns the keys to "a1".."a5" for the next case; clearing the redo steps then leaves
        // nothing of this one behind.
        doc->undo();
        doc->clearRedos();
    }
}

TEST_F(DesignLayerTest, NothingToMoveChangesNoKey)
{
    // The stranger shares the key "a3" with O3 but belongs to neither the layer nor the scope, so
    // matching movers by key instead of by object would show up here.
    auto *stranger = add<TestBox>();
    stranger->setSortKey("a3");
    const QStringList initial = keys();
    for (Op op : {Op::Front, Op::Back, Op::Forward, Op::Backward}) {
        SCOPED_TRACE(opName(op));
        run(op, objects, {});
        run(op, objects, {stranger, nullptr});
        // O3 and O4 are on the layer but outside the scope {O1, O2}, so they are ignored as well.
        run(op, pick({1, 2}), pick({3, 4}));
        EXPECT_EQ(keys(), initial);
        EXPECT_EQ(stranger->sortKey(), "a3");
    }
}

TEST_F(DesignLayerTest, MemberFormsRescanForTheNextKeyStaticFormsDoNot)
{
    layer->sendToFront(objects, pick({2}));
    EXPECT_EQ(objects[1]->sortKey(), "a6");
    EXPECT_EQ(onLayer(layer)->sortKey(), "a7");

    // A key raised by code other than the layer is seen only after a member
    // operation cleared the cache.
    objects[0]->setSortKey("b11");
    // The cached highest key is still "a7", hence "a8", although O1 now holds "b11".
    EXPECT_EQ(layer->mintSortKey(doc.get()), "a8");
    // An empty list moves nothing but still clears the cache, so the next mint rescans, finds
    // "b11" and gives "b12".
    layer->sendBackward(objects, {});
    EXPECT_EQ(layer->mintSortKey(doc.get()), "b12");

    // The static form leaves the layer's cache alone.
    DesignLayer::sendToFrontAmong(objects, pick({3}));
    // Static calls work from the keys in the scope: O3 went above "b11" as "b12", so O2 goes above
    // that as "b13".
    DesignLayer::sendToFrontAmong(objects, pick({2}));
    EXPECT_EQ(objects[1]->sortKey(), "b13");
    // Minting continues from the layer's own "b12"; a rescan would have found O2's "b13" and given
    // "b14".
    EXPECT_EQ(layer->mintSortKey(doc.get()), "b13");
}

TEST_F(DesignLayerTest, EqualKeysAreOrderedByIdentifier)
{
    for (SceneObject *object : objects)
        object->setSortKey("a1");
    std::vector<SceneObject *> byId = objects;
    std::sort(byId.begin(), byId.end(), [](const SceneObject *a, const SceneObject *b) { return a->id() < b->id(); });
    EXPECT_EQ(layer->sortedChildren(), byId);

    // Sending the lowest-id object to the front keys it above the others; the
    // rest keep their keys.
    layer->sendToFront(objects, {byId.front()});
    EXPECT_EQ(byId.front()->sortKey(), "a2");
    EXPECT_EQ(layer->sortedChildren().back(), byId.front());
    // Ordinals count from 0 at the bottom, where the second-lowest identifier now lies.
    EXPECT_EQ(layer->ordinalOf(byId[1]), 0);
}

TEST_F(DesignLayerTest, SortedChildrenFollowTheLinkNotTheChildrenList)
{
    auto *other = add<DesignLayer>();
    auto *unlisted = add<TestBox>();
    unlisted->designLayerLink().setLink(layer);
    // "0" sorts below "a1", so this box comes first and shifts O5 from ordinal 4 to 5.
    unlisted->setSortKey("0");
    auto *elsewhere = onLayer(other);
    layer->addChild(elsewhere); // listed, but linked to another layer

    const auto sorted = layer->sortedChildren();
    ASSERT_EQ(sorted.size(), 6u);
    EXPECT_EQ(sorted.front(), unlisted);
    EXPECT_EQ(std::count(sorted.begin(), sorted.end(), elsewhere), 0);
    EXPECT_EQ(layer->ordinalOf(unlisted), 0);
    EXPECT_EQ(layer->ordinalOf(objects[4]), 5);
    EXPECT_EQ(layer->ordinalOf(elsewhere), -1);
    EXPECT_EQ(layer->ordinalOf(nullptr), -1);

    DesignLayer detached;
    EXPECT_TRUE(detached.sortedChildren().empty());
}

TEST_F(DesignLayerTest, ChildrenListKeepsKeysAndRepeats)
{
    auto *keyed = add<TestBox>();
    keyed->setSortKey("zz");
    layer->addChild(keyed);
    layer->addChild(keyed);
    layer->addChild(nullptr);
    EXPECT_EQ(keyed->sortKey(), "zz");
    // Five boxes plus `keyed` twice; the null is not added.
    ASSERT_EQ(layer->children().size(), 7u);

    // Drops one entry, not both repeats, so 7 becomes 6.
    layer->removeChild(keyed);
    EXPECT_EQ(std::count(layer->children().begin(), layer->children().end(), keyed), 1);
    EXPECT_EQ(layer->children().back(), keyed);
    layer->removeChild(nullptr);
    EXPECT_EQ(layer->children().size(), 6u);
    EXPECT_EQ(keyed->sortKey(), "zz");
}

TEST_F(DesignLayerTest, ActiveLayerIssuesKeysToNewObjects)
{
    auto *active = static_cast<DesignLayer *>(doc->addDesignLayer(QStringLiteral("  Rig  ")));
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->name(), "Rig");
    // No layer is named here: the box is linked to the layer just added and takes its key from
    // there.
    auto *a = doc->addObject<TestBox>();
    auto *b = doc->addObject<TestBox>();
    EXPECT_EQ(a->designLayerLink().linkedObject(), active);
    EXPECT_EQ(a->sortKey(), "a1");
    EXPECT_EQ(b->sortKey(), "a2");
    active->sendToBack({a, b}, {b});
    EXPECT_EQ(active->sortedChildren(), std::vector<SceneObject *>({b, a}));
    // The rescan never lowers the highest key issued.
    EXPECT_EQ(b->sortKey(), "4");
    // The highest key still present is "a1", since b gave up "a2" for "4", yet the next key is
    // "a3".
    EXPECT_EQ(doc->addObject<TestBox>()->sortKey(), "a3");
}

// Bring forward on a large layer must not be quadratic in the scope.
TEST_F(DesignLayerTest, LargeScopesStayFast)
{
    std::vector<SceneObject *> scope;
    std::vector<SceneObject *> moving;
    for (int i = 0; i < 20000; ++i) {
        TestBox *box = onLayer(layer);
        scope.push_back(box);
        // Moving every second box gives 10000 separate movers, each with its own neighbour to
        // pass, instead of one long block.
        if (i % 2 == 0)
            moving.push_back(box);
    }
    QElapsedTimer timer;
    timer.start();
    layer->bringForward(scope, moving);
    layer->sendBackward(scope, moving);
    EXPECT_LT(timer.elapsed(), 5000);
    // Each moved object passed one unmoved neighbour and came back past it.
    std::vector<SceneObject *> sorted = layer->sortedChildren();
    // The five fixture boxes were outside the scope, so they are taken out before the order is
    // compared with it.
    std::erase_if(sorted, [this](SceneObject *o) { return std::find(objects.begin(), objects.end(), o) != objects.end(); });
    EXPECT_TRUE(sorted == scope);
}
