#include "platform/turns/FreeElsewhere.h"
#include "platform/turns/TurnQueue.h"

#include "HeapSettleCheck.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace VRO;

namespace {

// Records the thread its last copy dies on.
struct Witness
{
    std::shared_ptr<std::atomic<QThread *>> diedOn = std::make_shared<std::atomic<QThread *>>(nullptr);
    Witness() = default;
    Witness(const Witness &) = default;
    Witness(Witness &&) = default;
    Witness &operator=(const Witness &) = default;
    Witness &operator=(Witness &&) = default;
    ~Witness()
    {
        if (diedOn && diedOn.use_count() == 2)
            diedOn->store(QThread::currentThread());
    }
};

} // namespace

// A large container handed over is empty at once for its owner, and its memory
// goes on another thread, so the caller's turn never pays for the free.
TEST(FreeElsewhere, HandsTheContainerToAnotherThreadAndLeavesItEmpty)
{
    for (const int entries : {0, 1, 5000}) {
        SCOPED_TRACE(entries);
        const auto diedOn = std::make_shared<std::atomic<QThread *>>(nullptr);
        QHash<int, Witness> hash;
        for (int i = 0; i < entries; ++i)
            hash.insert(i, Witness());
        Witness last;
        last.diedOn = diedOn;
        hash.insert(-1, last);
        last.diedOn.reset();

        freeElsewhere(hash);

        EXPECT_TRUE(hash.isEmpty());
        hash.insert(1, Witness());
        EXPECT_EQ(hash.size(), 1);
        ASSERT_TRUE(test::waitUntil([&] { return diedOn->load() != nullptr; }, 5000));
        EXPECT_NE(diedOn->load(), QThread::currentThread());
    }
}

// Many small frees are only queued by the allocator; settling files them
// away at once, so the next allocation (a paint) does not. Checked on the C
// library's heap: in this process where it is the heap, and always in a probe
// built without a sanitizer's.
TEST(FreeElsewhere, SettlingLeavesNoSmallFreesQueued)
{
    for (const test::SettleRound &round : test::settleRounds()) {
        SCOPED_TRACE(round.size);
        ASSERT_GT(round.queued, 0u) << "the blocks were not queued to begin with";
        EXPECT_EQ(round.left, 0u);
    }
    QProcess probe;
    probe.start(QStringLiteral(VRO_HEAP_SETTLE_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(30000)) << probe.errorString().toStdString();
    const QByteArray out = probe.readAllStandardOutput();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << "size queued left:\n" << out.toStdString();
    EXPECT_EQ(out.count('\n'), 3) << out.toStdString();
}

// A large block goes back to the system as it is freed, even after a bigger
// one was freed (which has the C library keep the next ones in its heap,
// resident after they are gone). Checked in the probe, on the C library's
// own heap: the first figure is the library's way, the second ours.
TEST(FreeElsewhere, LargeBlocksKeptMappedAfterABiggerOneWasFreed)
{
    QProcess probe;
    probe.start(QStringLiteral(VRO_HEAP_SETTLE_PROBE), {QStringLiteral("large")});
    ASSERT_TRUE(probe.waitForFinished(30000)) << probe.errorString().toStdString();
    const QByteArray out = probe.readAllStandardOutput();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << "mapped as the library has it, mapped kept:\n" << out.toStdString();
}

// Handing freed memory back when idle waits for the jobs waiting for their
// turns, those posted after it too, and a moment more; but not for good:
// work that keeps posting more has it go within a few seconds. A context
// gone drops it.
TEST(FreeElsewhere, HandingBackWhenIdleWaitsForTheOtherJobsAFewSecondsAtMost)
{
    struct Case
    {
        const char *what;
        int jobs; // of 2 ms each, posted one after another; -1: for ever
        bool contextGoes;
        int returns;
    };
    const Case cases[] = {
        {"no other work", 0, false, 1},
        {"other work first", 200, false, 1},
        {"work without end", -1, false, 1},
        {"context gone", 50, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        turns::drain();
        QObject busy;
        auto context = std::make_unique<QObject>();
        int left = c.jobs;
        bool endless = c.jobs < 0;
        std::function<void()> work = [&] {
            QElapsedTimer spin;
            spin.start();
            while (spin.nsecsElapsed() < 2'000'000) {
            }
            if (endless || --left > 0)
                turns::post(&busy, work);
        };
        if (c.jobs != 0)
            turns::post(&busy, work);
        const int before = freedMemoryReturns();
        returnFreedMemoryWhenIdle(context.get());
        if (c.contextGoes)
            context.reset();
        while (left > 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            ASSERT_EQ(freedMemoryReturns(), before) << "handed back while " << left << " jobs waited";
        }
        QElapsedTimer clock;
        clock.start();
        if (c.returns > 0) {
            EXPECT_TRUE(test::waitUntil([&] { return freedMemoryReturns() - before == c.returns; }, 8000));
            if (endless)
                EXPECT_LT(clock.elapsed(), 6000);
        } else {
            // Its context gone, nothing is left waiting to hand back.
            EXPECT_TRUE(test::waitUntil([] { return turns::pending() == 0; }, 8000));
            EXPECT_EQ(freedMemoryReturns(), before);
        }
        endless = false;
        left = 1;
        turns::drain();
    }
}
