#include "platform/turns/FreeElsewhere.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QThread>

#include <atomic>
#include <memory>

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
