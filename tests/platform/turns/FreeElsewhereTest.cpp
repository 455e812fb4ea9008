#include "platform/turns/FreeElsewhere.h"

#include "support/SystemHeap.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QThread>

#include <atomic>
#include <cstdlib>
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
// away at once, so the next allocation (a paint) does not. Each freed block
// is kept apart by a live one, so that nothing merges on its own.
TEST(FreeElsewhere, SettlingLeavesNoSmallFreesQueued)
{
    if (!test::queuedSmallFrees())
        GTEST_SKIP() << "only the C library's allocator queues small frees";
    for (const std::size_t size : {std::size_t(24), std::size_t(56), std::size_t(100)}) {
        SCOPED_TRACE(size);
        constexpr int kBlocks = 5000;
        std::vector<void *> freed(kBlocks);
        std::vector<void *> kept(kBlocks);
        for (int i = 0; i < kBlocks; ++i) {
            freed[size_t(i)] = std::malloc(size);
            kept[size_t(i)] = std::malloc(16);
        }
        for (void *block : freed)
            std::free(block);
        const std::size_t queued = *test::queuedSmallFrees();
        settleFreedMemory();
        const std::size_t left = *test::queuedSmallFrees();
        for (void *block : kept)
            std::free(block);
        ASSERT_GT(queued, 0u) << "the blocks were not queued to begin with";
        EXPECT_EQ(left, 0u);
    }
}
