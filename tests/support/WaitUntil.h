#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <thread>

namespace VRO::test {

// Runs the event loop until `condition` holds or `ms` have passed; the
// condition's last answer. Qt's own QTRY_ macros report to QtTest, which a
// GoogleTest run never reads, so a failure there would pass unseen.
inline bool waitUntil(const std::function<bool()> &condition, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        QTest::qWait(10);
    return condition();
}

// Runs the event loop until a precise timer of `ms` started now has fired
// (at most `bound` ms): precise timers fire in the order they fall due, so
// by then every one of at most `ms` started before this call has had its
// turn, and whatever was posted before it too. For checking that something
// scheduled did not happen, however slow the machine.
inline bool waitPast(int ms, int bound = 10000)
{
    QObject context;
    bool fired = false;
    QTimer::singleShot(ms + 1, Qt::PreciseTimer, &context, [&fired] { fired = true; });
    return waitUntil([&fired] { return fired; }, bound);
}

// The same for a thread with no event loop of its own (one that drives
// input beside the GUI thread): polls `condition` until it holds or `ms`
// have passed.
inline bool waitUntilOffThread(const std::function<bool()> &condition, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

} // namespace VRO::test
