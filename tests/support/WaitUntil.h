#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <functional>

namespace VRO::test {

// Runs the event loop until `condition` holds or `ms` have passed; the
// condition's last answer. On a thread without an event loop (one that
// drives input beside the GUI thread) it only waits between the checks.
// Qt's own QTRY_ macros report to QtTest, which a GoogleTest run never
// reads, so a failure there would pass unseen. The default bound is for a
// machine running thousands of suites at once: a condition that holds
// returns as soon as it does.
inline bool waitUntil(const std::function<bool()> &condition, int ms = 15000)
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

} // namespace VRO::test
