#pragma once

#include <QElapsedTimer>
#include <QTest>

#include <functional>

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

} // namespace VRO::test
