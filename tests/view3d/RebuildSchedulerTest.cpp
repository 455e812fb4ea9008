#include "view3d/RebuildScheduler.h"

#include "platform/turns/TurnQueue.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using VRO::ChangeJournal;
using VRO::RebuildScheduler;
using VRO::RebuildTarget;
using VRO::UniqueId;

namespace {

// Keeps the rebuild's side of the protocol as the view's bake does: a call
// while one runs is deferred, a run takes the request, ends and is timed.
struct RecordingTarget : RebuildTarget
{
    RebuildScheduler *pace = nullptr;
    bool shown = true;
    bool whole = false;
    bool large = false;
    bool spreadWait = false;
    bool followUps = false;
    bool current = true;
    bool warm = true;
    qint64 workMs = 1;
    // Runs inside a rebuild, while it is marked running.
    std::function<void()> during;
    // mayYield of each rebuild that ran to its end.
    std::vector<bool> runs;
    int deferred = 0;
    int settles = 0;

    bool rebuildShown() const override { return shown; }
    bool wholeRebuildDue() const override { return whole; }
    bool drawingLarge() const override { return large; }
    bool spreadWaiting() const override { return spreadWait; }
    bool followUpsWaiting() const override { return followUps; }
    bool bakeCurrent() const override { return current; }
    void settleBeforeForcedRebuild() override { ++settles; }
    bool warmRebuildWanted() const override { return warm; }
    void rebuild(bool mayYield) override
    {
        if (pace->deferWhileRunning()) {
            ++deferred;
            return;
        }
        pace->taken();
        whole = false;
        pace->setRunning(true);
        if (during)
            std::exchange(during, nullptr)();
        pace->setRunning(false);
        pace->finished(workMs);
        pace->wholeTook(workMs);
        runs.push_back(mayYield);
    }
};

struct Paced
{
    RecordingTarget target;
    RebuildScheduler pace{target};
    Paced()
    {
        target.pace = &pace;
        VRO::turns::drain();
    }
    ~Paced() { VRO::turns::drain(); }
    // Lets the last rebuild's end count as a quiet spell ago, so the next
    // change shows at once.
    bool quiet() { return VRO::test::waitUntil([this] { return pace.nextChangeShowsAtOnce(); }); }
};

TEST(RebuildScheduler, RequestsOfAHiddenViewWaitForItsShowAndThenRunOnce)
{
    Paced p;
    p.target.shown = false;
    p.pace.schedule();
    p.pace.scheduleEdit();
    p.pace.scheduleStructural();
    VRO::turns::drain();
    EXPECT_TRUE(p.target.runs.empty());
    EXPECT_TRUE(p.pace.pending());
    EXPECT_TRUE(p.pace.scheduled());
    EXPECT_FALSE(p.pace.debouncing());

    p.target.shown = true;
    p.pace.viewShown();
    EXPECT_TRUE(p.pace.debouncing());
    ASSERT_TRUE(VRO::test::waitUntil([&] { return !p.pace.scheduled(); }));
    ASSERT_EQ(p.target.runs, std::vector<bool>{true});
    // A show with nothing asked runs nothing.
    p.pace.viewShown();
    EXPECT_FALSE(p.pace.scheduled());
}

TEST(RebuildScheduler, ALoneChangeShowsOnTheNextTurnAndCloseOnesGatherBehindTheDebounce)
{
    Paced p;
    // Too slow for a throttled rebuild between.
    p.target.workMs = RebuildScheduler::kQuickRebuildMs + 50;
    ASSERT_TRUE(p.pace.nextChangeShowsAtOnce());
    p.pace.scheduleEdit();
    EXPECT_TRUE(p.target.runs.empty());
    EXPECT_TRUE(p.pace.pending());
    VRO::turns::drain();
    ASSERT_EQ(p.target.runs, std::vector<bool>{true});

    // Right after that rebuild the next change waits for the debounce,
    // however many follow it; the debounce's end runs one rebuild for all.
    p.pace.scheduleEdit();
    p.pace.scheduleEdit();
    p.pace.scheduleEdit();
    EXPECT_TRUE(p.pace.debouncing());
    VRO::turns::drain();
    EXPECT_EQ(p.target.runs.size(), 1u);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return p.target.runs.size() == 2; }));
    EXPECT_TRUE(p.target.runs.back());
    EXPECT_FALSE(p.pace.scheduled());
}

TEST(RebuildScheduler, ChangesThatKeepComingShowAThrottledRebuildOnlyWhenRebuildsAreQuickAndWhole)
{
    struct Case
    {
        const char *what;
        qint64 lastMs;
        bool spreading;
        bool large;
        bool throttled;
    };
    const std::vector<Case> cases = {
        {"quick", 1, false, false, true},
        {"slow", RebuildScheduler::kQuickRebuildMs + 50, false, false, false},
        {"spread over turns", 1, true, false, false},
        {"a large drawing", 1, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Paced p;
        p.target.workMs = c.lastMs;
        p.pace.now();
        ASSERT_EQ(p.target.runs.size(), 1u);
        p.target.spreadWait = c.spreading;
        p.target.large = c.large;
        // The first change starts the debounce; the next, within it, may run
        // a rebuild in one go at once.
        p.pace.scheduleEdit();
        ASSERT_TRUE(p.pace.debouncing());
        p.pace.scheduleEdit();
        EXPECT_EQ(p.target.runs.size(), c.throttled ? 2u : 1u);
        if (c.throttled)
            EXPECT_FALSE(p.target.runs.back());
        // The debounce goes on either way.
        EXPECT_TRUE(p.pace.debouncing());
        p.target.spreadWait = false;
    }
}

TEST(RebuildScheduler, StructuralChangesRunOneRebuildATurnAndOneQueuedBeforeAnotherRanIsDropped)
{
    Paced p;
    p.pace.scheduleStructural();
    p.pace.scheduleStructural();
    p.pace.scheduleStructural();
    EXPECT_TRUE(p.target.runs.empty());
    VRO::turns::drain();
    ASSERT_EQ(p.target.runs, std::vector<bool>{true});

    // The plan replaced its records: an edit takes the structural path.
    ASSERT_TRUE(p.quiet());
    p.target.whole = true;
    p.pace.scheduleEdit();
    EXPECT_FALSE(p.pace.debouncing());
    EXPECT_TRUE(p.pace.journal().takeLinksStale());
    VRO::turns::drain();
    EXPECT_EQ(p.target.runs.size(), 2u);

    // Queued, then shown by a rebuild asked for at once: the queued one runs nothing.
    p.pace.scheduleStructural();
    p.pace.now();
    ASSERT_EQ(p.target.runs.size(), 3u);
    EXPECT_FALSE(p.target.runs.back());
    VRO::turns::drain();
    EXPECT_EQ(p.target.runs.size(), 3u);
    EXPECT_FALSE(p.pace.scheduled());
}

TEST(RebuildScheduler, ARequestWhileARebuildRunsFollowsItOnALaterTurn)
{
    Paced p;
    p.target.during = [&] {
        p.pace.now();
        p.pace.now();
    };
    p.pace.now();
    EXPECT_EQ(p.target.deferred, 2);
    ASSERT_EQ(p.target.runs.size(), 1u);
    EXPECT_TRUE(p.pace.pending());
    VRO::turns::drain();
    EXPECT_EQ(p.target.runs.size(), 2u);
    EXPECT_FALSE(p.pace.pending());
    // A follow-up asked for by the edits-only paths runs the same way, once.
    p.pace.followUp();
    p.pace.followUp();
    VRO::turns::drain();
    EXPECT_EQ(p.target.runs.size(), 3u);
}

TEST(RebuildScheduler, UnlessCurrentSkipsOnlyWhatTheSceneShowsAsItStands)
{
    struct Case
    {
        const char *what;
        std::function<void(Paced &)> after;
        bool mayYield;
        // -1 skipped, 0 a rebuild that may yield, 1 a forced one.
        int expect;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](Paced &) {}, false, -1},
        {"nothing changed, may yield", [](Paced &) {}, true, -1},
        {"an object announced", [](Paced &p) { p.pace.announce(UniqueId()); }, false, 1},
        {"the bake has work waiting", [](Paced &p) { p.target.current = false; }, false, 1},
        {"a rebuild is queued", [](Paced &p) { p.pace.scheduleStructural(); }, false, 1},
        {"stale since", [](Paced &p) { p.pace.noteStale(); }, false, 1},
        {"a large drawing, may yield", [](Paced &p) { p.pace.noteStale(); p.target.large = true; }, true, 0},
        {"a large drawing, at once", [](Paced &p) { p.pace.noteStale(); p.target.large = true; }, false, 1},
        {"a spread rebuild under way", [](Paced &p) { p.target.spreadWait = true; }, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Paced p;
        p.pace.now();
        c.after(p);
        const size_t before = p.target.runs.size();
        const int skipsBefore = p.pace.currentSkips();
        p.pace.unlessCurrent(c.mayYield);
        p.target.spreadWait = false;
        if (c.expect < 0) {
            EXPECT_EQ(p.target.runs.size(), before);
            EXPECT_EQ(p.pace.currentSkips(), skipsBefore + 1);
            continue;
        }
        ASSERT_EQ(p.target.runs.size(), before + 1);
        EXPECT_EQ(p.pace.currentSkips(), skipsBefore);
        EXPECT_EQ(p.target.runs.back(), c.expect == 0);
        EXPECT_EQ(p.target.settles, c.expect == 1 ? 1 : 0);
    }
}

TEST(RebuildScheduler, ARefreshWaitsWhileARebuildIsQueuedDebouncedOrSpreadOrItsFollowUpsAreToCome)
{
    struct Case
    {
        const char *what;
        std::function<void(Paced &)> make;
    };
    const std::vector<Case> cases = {
        {"queued while hidden", [](Paced &p) {
             p.target.shown = false;
             p.pace.schedule();
         }},
        {"behind the debounce", [](Paced &p) {
             p.target.workMs = RebuildScheduler::kQuickRebuildMs + 50;
             p.pace.now();
             p.pace.scheduleEdit();
             ASSERT_FALSE(p.pace.pending());
             ASSERT_TRUE(p.pace.debouncing());
         }},
        {"a spread rebuild between its turns", [](Paced &p) { p.target.spreadWait = true; }},
        {"texts or model bounds still to come", [](Paced &p) { p.target.followUps = true; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Paced p;
        p.pace.now();
        ASSERT_FALSE(p.pace.refreshWaiting()) << "nothing asked since the last rebuild";
        c.make(p);
        EXPECT_TRUE(p.pace.refreshWaiting());
    }
}

TEST(RebuildScheduler, TheJournalHoldsWhatWasAnnouncedUntilARebuildEnds)
{
    Paced p;
    const ChangeJournal &j = p.pace.journal();
    EXPECT_TRUE(p.pace.journal().takeLinksStale());
    EXPECT_FALSE(p.pace.journal().takeLinksStale());
    p.pace.now();
    EXPECT_TRUE(j.editsOnly());
    EXPECT_TRUE(j.sceneShowsDocument());

    // Announced and read into the links: the map stands after the rebuild.
    const UniqueId a = UniqueId();
    p.pace.announce(a);
    p.pace.announce(a);
    EXPECT_EQ(j.announced(), QSet<UniqueId>{a});
    EXPECT_FALSE(j.nothingAnnounced());
    p.pace.journal().noteAnnouncedLinked();
    p.pace.now();
    EXPECT_TRUE(j.nothingAnnounced());
    EXPECT_FALSE(p.pace.journal().takeLinksStale());

    // Announced but never linked: the map is made anew next time.
    p.pace.announce(UniqueId());
    p.pace.now();
    EXPECT_TRUE(p.pace.journal().takeLinksStale());

    // Past the bound it overflows: no set of edits is kept, and the links
    // are stale after.
    for (qsizetype i = 0; i <= ChangeJournal::kMaxEditedOnly; ++i)
        p.pace.announce(UniqueId());
    EXPECT_TRUE(j.overflowed());
    EXPECT_EQ(j.announced().size(), ChangeJournal::kMaxEditedOnly);
    p.pace.journal().noteAnnouncedLinked();
    p.pace.now();
    EXPECT_FALSE(j.overflowed());
    EXPECT_TRUE(p.pace.journal().takeLinksStale());

    // Edits keep the edits-only paths open; any other request closes them.
    ASSERT_TRUE(p.quiet());
    p.pace.scheduleEdit();
    EXPECT_TRUE(j.editsOnly());
    p.pace.schedule();
    EXPECT_FALSE(j.editsOnly());
    VRO::turns::drain();
    EXPECT_TRUE(j.editsOnly());
    p.pace.scheduleDebounced();
    EXPECT_FALSE(j.editsOnly());
    EXPECT_TRUE(p.pace.debouncing());

    // Another document: the scene shows the old one until a rebuild ends.
    p.pace.documentReplaced();
    EXPECT_FALSE(j.sceneShowsDocument());
    p.pace.now();
    EXPECT_TRUE(j.sceneShowsDocument());
}

TEST(RebuildScheduler, ABakeAheadRunsOnceAfterItsDelayOnlyWhileStillWantedAndSpreadInALargeDrawing)
{
    // A large drawing's bake ahead in one go held the window for as long as
    // it took, while nobody waits for the hidden view: it goes over turns.
    const struct
    {
        const char *name;
        bool wanted;
        bool large;
        std::vector<bool> runs;
    } cases[] = {
        {"still wanted", true, false, {false}},
        {"shown meanwhile", false, false, {}},
        {"large drawing", true, true, {true}},
        {"large drawing shown meanwhile", false, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Paced p;
        p.target.warm = c.wanted;
        p.target.large = c.large;
        p.pace.scheduleWarm();
        p.pace.scheduleWarm();
        EXPECT_TRUE(p.pace.warmScheduled());
        EXPECT_TRUE(p.target.runs.empty());
        ASSERT_TRUE(VRO::test::waitUntil([&] { return !p.pace.warmScheduled(); }));
        EXPECT_EQ(p.target.runs, c.runs);
        EXPECT_EQ(p.target.settles, 0);
    }
}

TEST(RebuildScheduler, RebuildsSpreadAfterASlowWholeOneInALargeDrawingOrWhenAskedTo)
{
    Paced p;
    EXPECT_FALSE(p.pace.spreads());
    const quint64 stamp = p.pace.staleStamp();
    p.pace.scheduleEdit();
    EXPECT_GT(p.pace.staleStamp(), stamp);
    p.pace.wholeTook(RebuildScheduler::kSpreadAfterMs + 1);
    EXPECT_TRUE(p.pace.spreads());
    p.pace.wholeTook(RebuildScheduler::kSpreadAfterMs);
    EXPECT_FALSE(p.pace.spreads());
    p.target.large = true;
    EXPECT_TRUE(p.pace.spreads());
    p.target.large = false;
    p.pace.setDebugSpread(true);
    EXPECT_TRUE(p.pace.spreads());
}

} // namespace
