/*
 * Checks BucketShare, which works through a bucket's records a share at a time. A round begins
 * with start or restart, given the queue and a curve level, and goes on with nextShare and advance
 * until whole is true; holds tells between turns whether the round may continue. nextShare only
 * hands out the next records and advance moves past them, so a caller needs both. The share works
 * on borrowed pointers, so the records must outlive it.
 */
#include "render2d/BucketShare.h"
#include "render2d/Renderable2D.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace VRO;

namespace {

// Records lying in the bucket, shown, deepest last.
std::vector<std::unique_ptr<Renderable2D>> bucketRecords(int count)
{
    std::vector<std::unique_ptr<Renderable2D>> records;
    for (int i = 0; i < count; ++i) {
        auto r = std::make_unique<Renderable2D>(UniqueId{});
        r->tileKey = TileKeys::kOversized;
        r->depth = float(i);
        records.push_back(std::move(r));
    }
    return records;
}

// Lends the records without giving up ownership, so each test declares its records before the
// share that points at them.
std::vector<Renderable2D *> pointers(const std::vector<std::unique_ptr<Renderable2D>> &records)
{
    std::vector<Renderable2D *> out;
    for (const auto &r : records)
        out.push_back(r.get());
    return out;
}

struct HoldCase
{
    const char *name;
    // Runs between start and holds, on the share or on the record at index 3, which is still
    // queued because nothing has been taken yet.
    std::function<void(BucketShare &, Renderable2D &)> change;
    // The level asked of holds. Each round starts at level 2, so asking for 3 is enough to end it.
    qint32 level;
    bool holds;
};

} // namespace

TEST(BucketShare, GoesOnOnlyWhileNothingOfItsQueueChanged)
{
    const HoldCase cases[] = {
        {"unchanged", [](BucketShare &, Renderable2D &) {}, 2, true},
        {"another curve level", [](BucketShare &, Renderable2D &) {}, 3, false},
        {"the bucket marked", [](BucketShare &s, Renderable2D &) { s.markChanged(); }, 2, false},
        {"a record moved to a tile", [](BucketShare &, Renderable2D &r) { r.tileKey = 7; }, 2, false},
        {"a record hidden", [](BucketShare &, Renderable2D &r) { r.visible = false; }, 2, false},
        {"a record faded out", [](BucketShare &, Renderable2D &r) { r.opacityScale = 0.0; }, 2, false},
        {"a record lifted", [](BucketShare &, Renderable2D &r) { r.lifted = true; }, 2, false},
    };
    for (const HoldCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto records = bucketRecords(5);
        BucketShare share;
        share.start(pointers(records), 2);
        c.change(share, *records[3]);
        // A change does not end the round by itself: the share stays active and only holds turns
        // false.
        EXPECT_TRUE(share.active());
        EXPECT_EQ(share.holds(c.level), c.holds);
    }
}

TEST(BucketShare, TakesItsQueueAShareAtATurnInBakeOrder)
{
    struct Case
    {
        int records;
        // Upper limit of one share, raised to 1 when zero or negative. Ten records at 4 a share
        // come as 4, 4 and 2.
        qint32 most;
        std::vector<size_t> shares;
    };
    const Case cases[] = {
        {10, 4, {4, 4, 2}},
        {8, 4, {4, 4}},
        {3, 0, {1, 1, 1}}, // at least one a turn
        {3, -5, {1, 1, 1}},
        {2, 100, {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, " << c.most << " a share");
        const auto records = bucketRecords(c.records);
        BucketShare share;
        share.start({}, 0);
        share.advance(1); // what a restart must forget
        share.restart(pointers(records), 0);
        std::vector<size_t> sizes;
        std::vector<Renderable2D *> taken;
        // The cap of 20 turns ends the loop should whole never come true; the longest case needs
        // 3.
        while (!share.whole() && sizes.size() < 20) {
            const std::vector<Renderable2D *> piece = share.nextShare(c.most);
            sizes.push_back(piece.size());
            taken.insert(taken.end(), piece.begin(), piece.end());
            share.advance(piece.size());
        }
        EXPECT_EQ(sizes, c.shares);
        ASSERT_EQ(taken.size(), size_t(c.records));
        // The deepest first, as one bake of the bucket takes them.
        for (size_t i = 1; i < taken.size(); ++i)
            EXPECT_GT(taken[i - 1]->depth, taken[i]->depth);
        EXPECT_TRUE(share.nextShare(c.most).empty());
    }
}

TEST(BucketShare, StartingOverDropsWhatTheSharesBaked)
{
    const auto records = bucketRecords(4);
    BucketShare share;
    share.start(pointers(records), 1);
    share.build().fillIdx = {0, 1, 2};
    share.advance(2);
    // Two of the four records are done and the bucket is marked: restart has to clear the
    // position, the mark and the build together.
    share.markChanged();
    share.restart(pointers(records), 2);
    EXPECT_TRUE(share.build().fillIdx.isEmpty());
    EXPECT_EQ(share.level(), 2);
    EXPECT_EQ(share.nextShare(10).size(), 4u);
    EXPECT_TRUE(share.holds(2));
    share.reset();
    EXPECT_FALSE(share.active());
    EXPECT_EQ(share.queued(), 0u);
}
