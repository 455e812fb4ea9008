// The Library's rebuild pacing on its own, against a recording turn queue:
// how changes coalesce, what a hidden panel defers, and how long sources
// are given to read.
#include "app/panels/LibraryRebuildPacing.h"

#include <gtest/gtest.h>

#include <deque>

using namespace VRO;

namespace {

struct Rig
{
    Rig()
        : pacing(hooks())
    {
    }

    LibraryRebuildPacing::Hooks hooks()
    {
        LibraryRebuildPacing::Hooks made;
        made.visible = [this] { return shown; };
        made.post = [this](std::function<void()> job) { queue.push_back(std::move(job)); };
        made.postNext = [this](std::function<void()> job) {
            ++aheadPosts;
            queue.push_front(std::move(job));
        };
        made.prepare = [this] {
            ++prepares;
            return unreadSlices-- <= 0;
        };
        made.rebuild = [this] {
            ++rebuilt;
            pacing.listed();
        };
        return made;
    }

    // Runs the turns the pacing asked for, and those they ask for in turn.
    int runTurns()
    {
        int turns = 0;
        while (!queue.empty() && turns < 1000) {
            std::function<void()> job = std::move(queue.front());
            queue.pop_front();
            job();
            ++turns;
        }
        return turns;
    }

    bool shown = true;
    int unreadSlices = 0;
    int prepares = 0;
    int aheadPosts = 0;
    int rebuilt = 0;
    std::deque<std::function<void()>> queue;
    LibraryRebuildPacing pacing;
};

} // namespace

TEST(LibraryRebuildPacing, ChangesWithinATurnRebuildOnce)
{
    Rig rig;
    for (int i = 0; i < 5; ++i)
        rig.pacing.changed();
    EXPECT_EQ(rig.queue.size(), 1u);
    EXPECT_EQ(rig.pacing.generation(), 5);
    EXPECT_TRUE(rig.pacing.pending());
    EXPECT_EQ(rig.rebuilt, 0) << "nothing inside the change";
    EXPECT_EQ(rig.runTurns(), 1);
    EXPECT_EQ(rig.rebuilt, 1);
    EXPECT_EQ(rig.pacing.rebuilds(), 1);
    EXPECT_FALSE(rig.pacing.pending());
    // A change after the rebuild asks again.
    rig.pacing.changed();
    rig.runTurns();
    EXPECT_EQ(rig.pacing.rebuilds(), 2);
    EXPECT_EQ(rig.pacing.generation(), 6);
}

TEST(LibraryRebuildPacing, AHiddenPanelWaitsUntilShown)
{
    Rig rig;
    rig.shown = false;
    rig.pacing.changed();
    rig.pacing.schedule();
    EXPECT_TRUE(rig.queue.empty());
    EXPECT_TRUE(rig.pacing.pending());
    rig.shown = true;
    rig.pacing.schedule();
    rig.pacing.schedule();
    EXPECT_EQ(rig.queue.size(), 1u) << "one request, however often shown";
    // Hidden again before the turn came: the rebuild waits once more.
    rig.shown = false;
    rig.runTurns();
    EXPECT_EQ(rig.rebuilt, 0);
    EXPECT_TRUE(rig.pacing.pending());
    rig.shown = true;
    rig.pacing.schedule();
    rig.runTurns();
    EXPECT_EQ(rig.rebuilt, 1);
    // Nothing due: showing asks for nothing.
    rig.pacing.schedule();
    EXPECT_TRUE(rig.queue.empty());
}

TEST(LibraryRebuildPacing, AListingMeanwhileSparesTheDeferredRebuild)
{
    Rig rig;
    rig.pacing.changed();
    rig.pacing.listed();
    rig.runTurns();
    EXPECT_EQ(rig.rebuilt, 0);
    EXPECT_EQ(rig.pacing.rebuilds(), 0);
}

TEST(LibraryRebuildPacing, SourcesGetASliceATurnUpToTheBound)
{
    struct Case
    {
        const char *label;
        int unreadSlices;
        int aheadPosts;
    };
    const Case cases[] = {
        {"nothing to read", 0, 0},
        {"three slices", 3, 3},
        {"just within the bound", LibraryRebuildPacing::k_mostPreparingTurns, LibraryRebuildPacing::k_mostPreparingTurns},
        {"beyond the bound: read at once", 1000, LibraryRebuildPacing::k_mostPreparingTurns},
    };
    for (const Case &each : cases) {
        Rig rig;
        rig.unreadSlices = each.unreadSlices;
        rig.pacing.changed();
        rig.runTurns();
        EXPECT_EQ(rig.aheadPosts, each.aheadPosts) << each.label;
        EXPECT_EQ(rig.rebuilt, 1) << each.label;
        // The bound counts again from nothing for the next rebuild.
        rig.unreadSlices = 2;
        rig.aheadPosts = 0;
        rig.pacing.changed();
        rig.runTurns();
        EXPECT_EQ(rig.aheadPosts, 2) << each.label;
        EXPECT_EQ(rig.rebuilt, 2) << each.label;
    }
}
