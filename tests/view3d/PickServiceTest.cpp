// The 3D ray pick on its own: a document and its plan records through the
// view providers, and a stand-in for the view that holds the canvas's rules.
#include "tests/view3d/PickPlan.h"

#include "scene/data/drawing/RectangleObject.h"
#include "view3d/PickService.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

using FakeSource = VRO::test::FakePickSource;

using Plan = VRO::test::PickPlan;

TEST(PickService, ARayFindsTheNearestDrawnObjectAndEntersItsPrism)
{
    Plan p;
    RectangleObject *low = p.box({0, 0, 1000, 1000}, 200);
    RectangleObject *high = p.box({2000, 0, 3000, 1000}, 800);
    EXPECT_EQ(p.down(500, 500), low);
    EXPECT_EQ(p.down(2500, 500), high);
    EXPECT_EQ(p.down(1500, 500), nullptr) << "between the two";
    // A level ray at 500 passes over the low box and into the high one's side.
    EXPECT_EQ(p.pick.leaf(false, {}, {-5000, 500, 500}, {1, 0, 0}, 1.0), high);

    const PickService::RayEntry entry = p.pick.rayEntry({500, 500, 10000}, {0, 0, -1}, 1.0, {});
    // Coming down from z 10000, the ray first meets the top face of the low box. The entry point
    // is thus at its extrude height of 200, and the normal points straight up.
    EXPECT_EQ(entry.leaf, low);
    EXPECT_TRUE(entry.entered);
    EXPECT_TRUE(entry.prism);
    EXPECT_NEAR(entry.point.z, 200.0, 1e-6);
    EXPECT_EQ(entry.normal, glm::dvec3(0, 0, 1));
    EXPECT_FALSE(p.pick.rayEntry({1500, 500, 10000}, {0, 0, -1}, 1.0, {}).entered);
    // This start is above the low box, where a downward ray does enter, so only the zero direction
    // can be the reason for finding nothing.
    EXPECT_FALSE(p.pick.rayEntry({500, 500, 10000}, {0, 0, 0}, 1.0, {}).entered) << "no direction";
}

TEST(PickService, TheCanvasRulesDecideWhatAPickMayFind)
{
    struct Case
    {
        const char *what;
        std::function<void(FakeSource &, RectangleObject *hit, RectangleObject *other)> rules;
        bool found;
        // Kept apart from found because there are two ways to refuse: an object outside the
        // entered group is passed over without a word, while a greyed one is named by blockedId().
        bool blocked;
    };
    const std::vector<Case> cases = {
        {"no rules", [](FakeSource &, RectangleObject *, RectangleObject *) {}, true, false},
        {"inside an entered group holding it",
         [](FakeSource &s, RectangleObject *hit, RectangleObject *) {
             s.contextOpen = true;
             s.scope = {hit->id()};
         },
         true, false},
        {"inside an entered group without it",
         [](FakeSource &s, RectangleObject *, RectangleObject *other) {
             s.contextOpen = true;
             s.scope = {other->id()};
         },
         false, false},
        {"its category greyed out", [](FakeSource &s, RectangleObject *hit, RectangleObject *) { s.greyed = {hit->id()}; },
         false, true},
    };
    for (const Case &c : cases) {
        // A new plan for each case, so that no rule set by one case reaches the next.
        Plan p;
        RectangleObject *hit = p.box({0, 0, 1000, 1000}, 200);
        RectangleObject *other = p.box({2000, 0, 3000, 1000}, 200);
        c.rules(p.source, hit, other);
        EXPECT_EQ(p.down(500, 500), c.found ? hit : nullptr) << c.what;
        // The ids must match only in the greyed case; in the others a blockedId() naming the hit
        // is a failure.
        EXPECT_EQ(p.pick.blockedId() == hit->id(), c.blocked) << c.what;
        // The next pick forgets what the last one refused.
        p.down(1500, 500);
        EXPECT_TRUE(p.pick.blockedId().isNull()) << c.what;
    }

    // A click selects what the canvas makes of the leaf.
    Plan p;
    RectangleObject *leaf = p.box({0, 0, 1000, 1000}, 200);
    // An ordinary rectangle plays the group. It lies 4000 units away from the ray, so it can only
    // be returned through the target rule.
    RectangleObject *group = p.box({5000, 0, 6000, 1000}, 0);
    p.source.target = [&](DocumentObject *o) -> DocumentObject * { return o == leaf ? group : o; };
    EXPECT_EQ(p.pick.object(false, {}, {500, 500, 10000}, {0, 0, -1}, 1.0), group);
    // The same ray gives the rectangle itself: leaf() reports what was hit, and object() passes
    // that through the source's target.
    EXPECT_EQ(p.pick.leaf(false, {}, {500, 500, 10000}, {0, 0, -1}, 1.0), leaf);
}

TEST(PickService, TheIndexFollowsTheRecordsTheCanvasMakesAndRemoves)
{
    Plan p;
    RectangleObject *first = p.box({0, 0, 1000, 1000}, 200);
    ASSERT_EQ(p.down(500, 500), first);
    // The pick just made has built the index, so the steps below test how an existing index is
    // brought up to date, not a first build.
    ASSERT_EQ(p.pick.index(false).size(), size_t(p.h.renderer.records.size()));

    RectangleObject *later = p.box({2000, 0, 3000, 1000}, 200);
    EXPECT_EQ(p.down(2500, 500), later) << "a record made after the first pick";
    // Moves the right edge from 3000 to 4000, so x 3500 is hit only if the index took in the new
    // extent. The corner is set directly here, so settle() must follow; box() calls it by itself.
    later->setCorner2({4000, 1000, 0});
    p.settle();
    EXPECT_EQ(p.down(3500, 500), later) << "a record grown after a pick";
    p.h.doc.removeObject(first->id());
    p.settle();
    EXPECT_EQ(p.down(500, 500), nullptr) << "a removed record";
    EXPECT_EQ(p.pick.index(false).size(), size_t(p.h.renderer.records.size()));
    // Equal sizes could hide an entry that leads to an outdated record, so each entry is also
    // resolved and compared with the renderer's record of that id.
    for (const PickService::IndexEntry &e : p.pick.index(true))
        EXPECT_EQ(p.pick.indexRecord(e), p.h.renderer.records.value(e.id));

    // Without a source canvas there is nothing to pick, and nothing kept.
    p.source.source = nullptr;
    EXPECT_EQ(p.down(3500, 500), nullptr);
    // The index had entries until now, so it must be emptied when the canvas goes, not just left
    // unread.
    EXPECT_TRUE(p.pick.index(false).empty());
}

} // namespace
