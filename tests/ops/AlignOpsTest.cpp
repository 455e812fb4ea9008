/*
 * Checks Ops::align, which moves objects in a document, and Ops::alignedLocations, which works out
 * the same targets without touching it. The fixture lays out three rectangles of different widths,
 * so that edges, centres and gaps give different answers. Both functions take a list of objects
 * and three operations, one per axis in the order X, Y, Z. The tests cover the numbers per
 * operation, the undo step an alignment leaves, odd input lists, and an alignment made inside a
 * transaction that the caller has opened.
 */
#include "ops/AlignOps.h"

#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"

#include "tests/ops/OpsTestSupport.h"

using namespace VRO;
using namespace VRO::testing;

namespace {

using A = Ops::AlignOp;

class AlignOpsTest : public OpsTest
{
protected:
    // Rectangles 10, 20 and 30 wide at X 0-10, 50-70 and 100-130.
    void SetUp() override
    {
        // A rectangle's corners are relative to its location, so the location is its centre. For i
        // = 1: X is 50 + 20 / 2 = 60 and the corners are at -10 and 10, which gives 50 to 70.
        setUpStep([&] {
            const double lefts[] = {0, 50, 100}, widths[] = {10, 20, 30};
            for (int i = 0; i < 3; ++i) {
                auto *r = doc.addObject<RectangleObject>();
                r->setLocation({lefts[i] + widths[i] / 2, 7.0 * i, 3.0 * i});
                r->setCorner1({-widths[i] / 2, -2, 0});
                r->setCorner2({widths[i] / 2, 2, 0});
                shapes.append(r);
            }
        });
    }

    QList<SceneObject *> shapes;
};

} // namespace

TEST_F(AlignOpsTest, AxesAlignAndDistributeFromTheSetsExtent)
{
    struct Case
    {
        const char *name;
        A x, y, z;
        // Objects whose location really changes, not objects passed in: with the left edges
        // aligned the first rectangle is already at 0, so 2 move.
        int moved;
        double lefts[3];
        double ys[3];
        double zs[3];
    };
    // The set spans X 0 to 130, so its centre is 65. Equal spacing leaves 130 - 60 = 70 free, or
    // 35 per gap, and puts the middle rectangle's left edge at 10 + 35 = 45. Equal centres want
    // the middle one at (5 + 115) / 2 = 60, where it already is, so nothing moves.
    const Case cases[] = {
        {"min edge on X", A::MinEdge, A::None, A::None, 2, {0, 0, 0}, {0, 7, 14}, {0, 3, 6}},
        {"max edge on X", A::MaxEdge, A::None, A::None, 2, {120, 110, 100}, {0, 7, 14}, {0, 3, 6}},
        {"centre on X", A::Center, A::None, A::None, 3, {60, 55, 50}, {0, 7, 14}, {0, 3, 6}},
        {"spacing on X", A::DistributeSpacing, A::None, A::None, 1, {0, 45, 100}, {0, 7, 14}, {0, 3, 6}},
        {"centres on X", A::DistributeCenters, A::None, A::None, 0, {0, 50, 100}, {0, 7, 14}, {0, 3, 6}},
        {"max on Z, min on Y", A::None, A::MinEdge, A::MaxEdge, 3, {0, 50, 100}, {0, 0, 0}, {6, 6, 6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const A ops[3] = {c.x, c.y, c.z};
        int moved = -1;
        // The case that moves nothing passes no step name, as it must leave no undo step.
        expectStep(c.moved ? "Align & Distribute" : nullptr, [&] { moved = Ops::align(&doc, shapes, ops); });
        EXPECT_EQ(moved, c.moved);
        for (int i = 0; i < 3; ++i) {
            const auto *r = qobject_cast<RectangleObject *>(doc.objects().at(std::size_t(i)).get());
            EXPECT_NEAR(r->worldBounds().left(), c.lefts[i], 1e-9);
            EXPECT_NEAR(r->location().y, c.ys[i], 1e-9);
            EXPECT_NEAR(r->location().z, c.zs[i], 1e-9);
        }
        // Undoing after a case that moved nothing would take back the setup step and its
        // rectangles instead.
        if (c.moved)
            doc.undo();
        // Pointers stay valid only while the objects do; undo keeps them.
        shapes.clear();
        for (int i = 0; i < 3; ++i)
            shapes.append(qobject_cast<SceneObject *>(doc.objects().at(std::size_t(i)).get()));
    }
}

TEST_F(AlignOpsTest, PreviewChangesNothingAndSkipsNullsAndShortSets)
{
    const bool modified = doc.isModified();
    // The flag is cleared so that a preview that modified the document would show, and is put back
    // further down.
    doc.setModified(false);
    QList<SceneObject *> withNull = shapes;
    withNull.insert(1, nullptr);
    const A ops[3] = {A::MinEdge, A::None, A::None};
    const QHash<SceneObject *, glm::dvec3> result = Ops::alignedLocations(withNull, ops);
    // Three entries for three real objects: the first is listed although its target is where it
    // already stands.
    EXPECT_EQ(result.size(), 3);
    EXPECT_FALSE(result.contains(nullptr));
    EXPECT_FALSE(doc.isModified());
    EXPECT_TRUE(doc.undoStackNames() == QStringList{QStringLiteral("Setup")});
    // The third rectangle is 30 wide, so with its left edge at 0 its centre lies at 15.
    expectVec(result.value(shapes[2]), {15, 14, 6});
    doc.setModified(modified);

    // Two objects cannot be distributed; the other axis still aligns.
    const A twoOps[3] = {A::DistributeSpacing, A::MinEdge, A::None};
    const QHash<SceneObject *, glm::dvec3> two = Ops::alignedLocations({shapes[0], shapes[2]}, twoOps);
    expectVec(two.value(shapes[2]), {115, 0, 6});

    // An object with null bounds (an empty group: the all-zero rectangle at
    // the origin) takes part at its "Location", not at the rectangle's corner.
    SceneGroup *pointLike = nullptr;
    setUpStep([&] {
        pointLike = doc.addObject<SceneGroup>();
        pointLike->setLocation({-40, 30, 0});
    });
    ASSERT_EQ(pointLike->worldBounds(), QRectF(0, 0, 0, 0));
    // On X the least edge is the group's -40, so the 10 wide rectangle centres at -35. On Y the
    // greatest is the group's 30, so the rectangle, reaching 2 above its centre, goes to 28.
    const A bothOps[3] = {A::MinEdge, A::MaxEdge, A::None};
    const QHash<SceneObject *, glm::dvec3> withPoint = Ops::alignedLocations({shapes[0], pointLike}, bothOps);
    expectVec(withPoint.value(shapes[0]), {-35, 28, 0});
    expectVec(withPoint.value(pointLike), {-40, 30, 0});

    // Listed twice, an object still moves once.
    const QHash<SceneObject *, glm::dvec3> twice = Ops::alignedLocations({shapes[1], shapes[1], shapes[0]}, ops);
    expectVec(twice.value(shapes[1]), {10, 7, 3});

    // A missing document or an empty list is accepted and reported as no objects moved.
    EXPECT_EQ(Ops::align(nullptr, shapes, ops), 0);
    EXPECT_EQ(Ops::align(&doc, {}, ops), 0);
}

// With a transaction already open the moves go into it: it stays open after the call, and the
// resulting step carries the caller's name.
TEST_F(AlignOpsTest, InsideACallersTransactionItDoesNotCommit)
{
    const A ops[3] = {A::MinEdge, A::None, A::None};
    doc.openTransaction(QStringLiteral("Panel"));
    EXPECT_EQ(Ops::align(&doc, shapes, ops), 2);
    EXPECT_TRUE(doc.hasActiveTransaction());
    doc.commitTransaction();
    EXPECT_EQ(doc.undoStackNames().back(), QStringLiteral("Panel"));
}
