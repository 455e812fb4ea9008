#include "platform/turns/SharePace.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using VRO::SharePace;

namespace {

struct PaceCase
{
    std::string name;
    // Shares timed before, in order: items and nanoseconds.
    std::vector<std::pair<qsizetype, qint64>> took;
    qsizetype most;
    qsizetype least;
    qsizetype expected;
};

} // namespace

// A share keeps to its aim (here 8 ms): the caller's most until a share was
// timed, fewer items as they grow slow, never fewer than the least nor more
// than the most, and a slow share counts at once where a quick one after it
// only halves the way back.
TEST(SharePace, ASharesItemsFollowTheTimeTheSharesBeforeItTook)
{
    const std::vector<PaceCase> cases = {
        {"untimed takes the most", {}, 8192, 256, 8192},
        {"quick items take the most", {{8192, 2'000'000}}, 8192, 256, 8192},
        {"slow items take what fits the aim", {{8192, 40'000'000}}, 8192, 256, 1638},
        {"very slow items take the least", {{100, 1'000'000'000}}, 8192, 256, 256},
        {"a least above the most takes the most", {{100, 1'000'000'000}}, 3, 256, 3},
        {"a slow share after quick ones counts at once",
         {{8192, 1'000'000}, {8192, 1'000'000}, {1000, 10'000'000}}, 8192, 1, 800},
        {"a quick share after a slow one goes half the way back",
         {{1000, 10'000'000}, {1000, 0}}, 8192, 1, 1600},
        {"shares of no items teach nothing", {{0, 50'000'000}, {-3, 1}}, 8192, 256, 8192},
        {"a negative time teaches nothing", {{1000, -5}}, 8192, 256, 8192},
        {"no work takes nothing", {{1000, 10'000'000}}, 0, 256, 0},
    };
    for (const PaceCase &c : cases) {
        SharePace pace(8'000'000);
        for (const auto &[items, ns] : c.took)
            pace.took(items, ns);
        EXPECT_EQ(pace.share(c.most, c.least), c.expected) << c.name;
    }
}

// Loaded shares shrink until a share holds to the aim, then come back as
// the machine is quiet again: the turns stay short meanwhile.
TEST(SharePace, SharesSettleToTheAimAndComeBackWhenTheItemsAreQuickAgain)
{
    SharePace pace(8'000'000);
    qsizetype share = pace.share(8192, 64);
    // 5 µs an item, and 2 ms of each share whatever its size.
    const auto loaded = [](qsizetype items) { return qint64(2'000'000 + items * 5'000); };
    for (int i = 0; i < 12; ++i) {
        pace.took(share, loaded(share));
        share = pace.share(8192, 64);
    }
    EXPECT_LE(loaded(share), 8'000'000 * 3 / 2);
    EXPECT_GE(loaded(share), 8'000'000 / 2);
    for (int i = 0; i < 12; ++i) {
        pace.took(share, share * 200);
        share = pace.share(8192, 64);
    }
    EXPECT_EQ(share, 8192);
}
