/*
 * Runs a table of budgets and starting parts through a fresh outline per case and checks the
 * exclusive end index of the share it hands out.
 */
#include "render2d/KeptOutline.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VRO;

TEST(KeptOutlineShare, TakesThePartsThatFitAFramesTrianglesAndAtLeastOne)
{
    const std::vector<qint64> parts = {100, 200, 300, 50};
    struct Case
    {
        const char *name;
        size_t nextPart;
        bool spread;
        qint64 budget;
        size_t count;
        size_t end;
    };
    // A share may meet its budget exactly: 100 + 200 fills 300 and ends at 2. A first part of 100
    // is still taken under a budget of 50, ending at 1.
    const Case cases[] = {
        {"up to the budget exactly", 0, true, 300, 4, 2},
        {"one part over the budget", 0, true, 50, 4, 1},
        {"from a later part", 1, true, 500, 4, 3},
        {"the rest fits", 2, true, 1000, 4, 4},
        {"not spread: all", 0, false, 1, 4, 4},
        {"all made", 4, true, 300, 4, 4},
        {"past the parts there are", 6, true, 300, 4, 4},
        {"no parts", 0, true, 300, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeptOutline outline;
        outline.setShareTriangles(c.budget);
        outline.advance(c.nextPart);
        EXPECT_EQ(outline.shareEnd(c.count, c.spread, [&](size_t i) { return parts.at(i); }), c.end);
    }
}
