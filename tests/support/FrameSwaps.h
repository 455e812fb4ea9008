#pragma once

// Waits for a Qt Quick window to present frames. frameSwapped comes from the
// render thread, so it is counted there into a counter that outlives a call
// still under way when the wait returns (a QSignalSpy would be written by
// the render thread while this thread reads and destroys it).

#include "tests/support/WaitUntil.h"

#include <QQuickWindow>

#include <atomic>
#include <memory>

namespace VRO::test {

// True once the window has presented `count` frames after the call, asking
// for a frame while it waits; false after `timeoutMs`.
inline bool waitForFrames(QQuickWindow *window, int count = 2, int timeoutMs = 20000)
{
    auto frames = std::make_shared<std::atomic<int>>(0);
    const QMetaObject::Connection counting = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [frames] { ++*frames; }, Qt::DirectConnection);
    window->update();
    const bool presented = waitUntil([&] { return frames->load() >= count || (window->update(), false); }, timeoutMs);
    QObject::disconnect(counting);
    return presented;
}

} // namespace VRO::test
