#include "platform/turns/TurnQueue.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

using namespace VRO;

namespace {

void spin(qint64 ns)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.nsecsElapsed() < ns) {
    }
}

} // namespace

// Jobs run in the order posted, a turn runs them only up to its budget, and
// what else was posted meanwhile (the window's own work) runs between turns.
TEST(TurnQueue, JobsShareTheTurnsInOrderWithOtherEventsBetween)
{
    QObject context;
    std::vector<int> ran;
    int markerAt = -1;
    const qint64 cost = turns::turnBudgetNs() / 3 + 1'000'000;
    for (int i = 0; i < 9; ++i)
        turns::post(&context, [&, i] {
            if (i == 0)
                QMetaObject::invokeMethod(&context, [&] { markerAt = int(ran.size()); }, Qt::QueuedConnection);
            ran.push_back(i);
            spin(cost);
        });
    EXPECT_EQ(turns::pending(), 9);
    EXPECT_TRUE(ran.empty()) << "nothing runs where it is posted";
    ASSERT_TRUE(test::waitUntil([&] { return ran.size() == 9; }, 10000));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(turns::pending(), 0);
    // Three jobs fill a turn: the event posted by the first ran after that
    // turn and well before the last job.
    EXPECT_GE(markerAt, 1);
    EXPECT_LE(markerAt, 3);
}

TEST(TurnQueue, AJobOfAContextGoneIsDroppedAndDrainRunsTheRest)
{
    auto gone = std::make_unique<QObject>();
    QObject kept;
    std::vector<int> ran;
    turns::post(gone.get(), [&] { ran.push_back(1); });
    turns::post(&kept, [&] {
        ran.push_back(2);
        // Posted from a job: behind every job already waiting, unless it
        // goes on with that job's work.
        turns::post(&kept, [&] { ran.push_back(4); });
        turns::postNext(&kept, [&] {
            ran.push_back(21);
            turns::postNext(&kept, [&] { ran.push_back(22); });
        });
    });
    turns::post(&kept, [&] { ran.push_back(3); });
    turns::post(nullptr, [&] { ran.push_back(9); });
    turns::postNext(nullptr, [&] { ran.push_back(9); });
    EXPECT_EQ(turns::pending(), 3) << "a job without a context is never queued";
    gone.reset();
    turns::drain();
    EXPECT_EQ(ran, (std::vector<int>{2, 21, 22, 3, 4}));
    EXPECT_EQ(turns::pending(), 0);
    // Nothing is left to run on a later turn.
    const std::vector<int> before = ran;
    turns::post(&kept, [&] { ran.push_back(5); });
    ASSERT_TRUE(test::waitUntil([&] { return ran.size() == before.size() + 1; }, 10000));
    EXPECT_EQ(ran.back(), 5);
}

// A timer that came due during a turn fires before the next turn begins:
// deferred work never holds the window through two turns at a stretch.
TEST(TurnQueue, ATimerDueDuringATurnFiresBeforeTheNext)
{
    QObject context;
    int fired = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++fired; });
    ticker.start();
    ASSERT_TRUE(test::waitUntil([&] { return fired > 0; }, 10000));
    // Each job is longer than a turn, so each takes a turn of its own.
    constexpr int kJobs = 6;
    std::vector<int> firedAtStart;
    for (int i = 0; i < kJobs; ++i)
        turns::post(&context, [&] {
            firedAtStart.push_back(fired);
            spin(turns::turnBudgetNs() * 3 / 2);
        });
    ASSERT_TRUE(test::waitUntil([&] { return int(firedAtStart.size()) == kJobs; }, 10000));
    for (int i = 1; i < kJobs; ++i)
        EXPECT_GT(firedAtStart[size_t(i)], firedAtStart[size_t(i - 1)]) << "no tick between turns " << i << " and "
                                                                         << i + 1;
}

// One job at a time, for stepping through work spread over turns.
TEST(TurnQueue, RunOneRunsTheFirstJobOfAContextStillThere)
{
    auto gone = std::make_unique<QObject>();
    QObject kept;
    std::vector<int> ran;
    turns::post(gone.get(), [&] { ran.push_back(1); });
    turns::post(&kept, [&] { ran.push_back(2); });
    turns::post(&kept, [&] { ran.push_back(3); });
    gone.reset();
    EXPECT_TRUE(turns::runOne());
    EXPECT_EQ(ran, (std::vector<int>{2}));
    EXPECT_EQ(turns::pending(), 1);
    EXPECT_TRUE(turns::runOne());
    EXPECT_FALSE(turns::runOne());
    EXPECT_EQ(ran, (std::vector<int>{2, 3}));
}

// A job that waits in an event loop of its own (a dialog, a bounded wait)
// sees the jobs it posted run there.
TEST(TurnQueue, AJobPostedFromAJobRunsInAnEventLoopThatJobRuns)
{
    QObject context;
    bool inner = false, seenInside = false;
    turns::post(&context, [&] {
        turns::post(&context, [&] { inner = true; });
        seenInside = test::waitUntil([&] { return inner; }, 5000);
    });
    ASSERT_TRUE(test::waitUntil([&] { return inner; }, 10000));
    EXPECT_TRUE(seenInside) << "the posted job waited for the end of the one that posted it";
}

// A job spread over turns is given what is left of the turn it runs in, so
// that two jobs in one turn take no more than one turn between them.
TEST(TurnQueue, ASliceIsGivenWhatIsLeftOfItsTurn)
{
    EXPECT_EQ(turns::sliceBudgetNs(), turns::turnBudgetNs()) << "outside a turn, a whole one";
    // A machine busy with other work may take the thread away before or in
    // the first job, which uses the turn up early: such a try shows nothing
    // of the rule, so it is made again, a few times at most.
    std::vector<qint64> given;
    bool undisturbed = false;
    for (int attempt = 0; attempt < 5 && !undisturbed; ++attempt) {
        QObject context;
        given.clear();
        qint64 firstTook = 0;
        turns::post(&context, [&] {
            QElapsedTimer clock;
            clock.start();
            given.push_back(turns::sliceBudgetNs());
            spin(turns::turnBudgetNs() / 2);
            firstTook = clock.nsecsElapsed();
        });
        turns::post(&context, [&] {
            given.push_back(turns::sliceBudgetNs());
            // Past the turn's end: one piece, then give way.
            spin(turns::turnBudgetNs() * 3 / 4);
            given.push_back(turns::sliceBudgetNs());
        });
        ASSERT_TRUE(test::waitUntil([&] { return given.size() == 3; }, 10000));
        undisturbed = given[0] > turns::turnBudgetNs() * 3 / 4 && firstTook < turns::turnBudgetNs() * 5 / 8;
    }
    ASSERT_TRUE(undisturbed) << "every try had its first job interrupted";
    EXPECT_GT(given[0], turns::turnBudgetNs() * 3 / 4);
    EXPECT_LE(given[1], turns::turnBudgetNs() / 2);
    EXPECT_GT(given[1], 0) << "the second job runs while the turn has time left";
    EXPECT_EQ(given[2], 0);
    EXPECT_EQ(turns::sliceBudgetNs(), turns::turnBudgetNs()) << "the turn's clock goes with it";
}

// A job held behind waits for every other job, those posted after it too;
// released, it goes ahead of them; its context gone, it is dropped; pending
// counts it and drain runs it.
TEST(TurnQueue, AHeldJobWaitsBehindTheOthersUntilReleased)
{
    QObject context;
    std::string ran;
    bool held = true;
    turns::post(&context, [&] { ran += 'a'; });
    turns::postBehind(&context, [&] { ran += 'H'; }, [&] { return held; });
    turns::post(&context, [&] {
        ran += 'b';
        turns::post(&context, [&] { ran += 'c'; });
    });
    EXPECT_EQ(turns::pending(), 3);
    ASSERT_TRUE(test::waitUntil([&] { return ran.size() == 4; }, 10000));
    EXPECT_EQ(ran, "abcH") << "held while anything else waits";

    ran.clear();
    turns::post(&context, [&] { ran += 'a'; });
    turns::postBehind(&context, [&] { ran += 'H'; }, [&] { return held; });
    turns::post(&context, [&] { ran += 'b'; });
    ASSERT_TRUE(turns::runOne());
    held = false;
    turns::drain();
    EXPECT_EQ(ran, "aHb") << "released, it runs ahead of the rest";

    auto gone = std::make_unique<QObject>();
    ran.clear();
    held = true;
    turns::postBehind(gone.get(), [&] { ran += 'G'; }, [&] { return held; });
    turns::postBehind(&context, [&] { ran += 'H'; }, [&] { return held; });
    gone.reset();
    EXPECT_EQ(turns::pending(), 2);
    turns::drain();
    EXPECT_EQ(ran, "H");
    EXPECT_EQ(turns::pending(), 0);
}
