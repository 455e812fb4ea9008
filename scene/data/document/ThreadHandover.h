#pragma once

// Qt's thread pool and futures synchronise inside Qt, which ThreadSanitizer
// does not see (Qt is not built with it). Work handed to the pool and taken
// back marks those points on a token, so the sanitizer checks our own data
// with the ordering the pool really gives. Without ThreadSanitizer these
// compile to nothing.

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#define VRO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VRO_THREAD_SANITIZER 1
#endif
#endif

#if defined(VRO_THREAD_SANITIZER)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace VRO {

// Everything this thread wrote so far is visible to a later takeOver(token).
inline void handOver(const void *token)
{
#if defined(VRO_THREAD_SANITIZER)
    __tsan_release(const_cast<void *>(token));
#else
    (void)token;
#endif
}

// Sees what every earlier handOver(token) made visible.
inline void takeOver(const void *token)
{
#if defined(VRO_THREAD_SANITIZER)
    __tsan_acquire(const_cast<void *>(token));
#else
    (void)token;
#endif
}

// Tokens for work handed to the pool. Fixed addresses: a pool thread must
// mark the hand-over before it reads anything the caller wrote, the copy of
// the work function that Qt makes included.
struct PoolTokens
{
    static inline char started = 0;
    static inline char done = 0;
};

// QtConcurrent::blockingMap on the pool with both hand-overs marked: the
// items see what the caller wrote before, the caller sees what they wrote.
// Qt copies the function it runs after the first mark, so that copy carries
// nothing: each task reaches `fn` and its item through its own slot, made
// before the mark.
template <typename Sequence, typename Fn>
void blockingMapHandedOver(QThreadPool *pool, Sequence &sequence, Fn fn)
{
    using Item = std::remove_reference_t<decltype(*std::begin(sequence))>;
    struct Slot
    {
        Fn *fn;
        Item *item;
    };
    std::vector<Slot> tasks;
    tasks.reserve(size_t(std::size(sequence)));
    for (auto &item : sequence)
        tasks.push_back({&fn, &item});
    handOver(&PoolTokens::started);
    QtConcurrent::blockingMap(pool, tasks, [](Slot &slot) {
        takeOver(&PoolTokens::started);
        (*slot.fn)(*slot.item);
        handOver(&PoolTokens::done);
    });
    takeOver(&PoolTokens::done);
}

// fn(i) for every i in [0, count) on the pool, the calling thread among its
// threads, with both hand-overs marked as blockingMapHandedOver marks them.
template <typename Fn>
void blockingForEachIndexHandedOver(QThreadPool *pool, std::size_t count, Fn fn)
{
    std::vector<std::size_t> indices(count);
    for (std::size_t i = 0; i < count; ++i)
        indices[i] = i;
    blockingMapHandedOver(pool, indices, [&fn](std::size_t i) { fn(i); });
}

} // namespace VRO
