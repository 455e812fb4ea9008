#include "platform/turns/FreeElsewhere.h"

#include "platform/turns/TurnQueue.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace VRO {

void settleFreedMemory()
{
#if defined(__GLIBC__)
    // Above the sizes kept per thread and the small bins, below the size
    // given its own mapping: such a request merges the queued small chunks
    // and sorts the unsorted ones into their bins first.
    constexpr std::size_t kLargeRequest = 64 * 1024;
    void *volatile block = std::malloc(kLargeRequest);
    std::free(block);
#endif
}

void keepLargeBlocksMapped()
{
#if defined(__GLIBC__)
    // A fixed bound also fixes the heap's trim bound, so a freed top is
    // handed back as well.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

namespace {

std::atomic<int> returnsRun{0};

} // namespace

void returnFreedMemory()
{
#if defined(__GLIBC__)
    returnsRun.fetch_add(1);
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

void returnFreedMemoryWhenIdle(QObject *context)
{
    // Work that keeps posting more must not keep the memory for good.
    constexpr qint64 kLongestWaitMs = 3000;
    // What the last job changed is painted before the heap is held.
    constexpr int kQuietMs = 250;
    QElapsedTimer posted;
    posted.start();
    const QPointer<QObject> guard(context);
    turns::postBehind(
        context, [guard] { QTimer::singleShot(kQuietMs, guard.data(), [] { returnFreedMemory(); }); },
        [posted] { return posted.elapsed() < kLongestWaitMs; });
}

int freedMemoryReturns()
{
    return returnsRun.load();
}

} // namespace VRO
