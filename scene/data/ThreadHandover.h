#pragma once

// Qt's thread pool and futures synchronise inside Qt, which ThreadSanitizer
// does not see (Qt is not built with it). Work handed to the pool and taken
// back marks those points on a token, so the sanitizer checks our own data
// with the ordering the pool really gives. Without ThreadSanitizer these
// compile to nothing.

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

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

// QtConcurrent::blockingMap on the pool with both hand-overs marked: the
// items see what the caller wrote before, the caller sees what they wrote.
template <typename Sequence, typename Fn>
void blockingMapHandedOver(QThreadPool *pool, Sequence &sequence, Fn fn)
{
    char started = 0;
    char done = 0;
    handOver(&started);
    QtConcurrent::blockingMap(pool, sequence, [&](auto &item) {
        takeOver(&started);
        fn(item);
        handOver(&done);
    });
    takeOver(&done);
}

} // namespace VRO
