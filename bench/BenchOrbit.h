#pragma once

// Frames per second of a Qt Quick window whose root item turns its "yaw"
// half a degree a frame, one frame per benchmark iteration. Sleeps in the
// event loop until each frame is on screen, so the wait takes no processor
// from the renderer.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>

inline double orbitFramesPerSecond(QQuickWindow *window, QQuickItem *root, benchmark::State &state, int warmup = 3)
{
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto frame = [&] {
        root->setProperty("yaw", root->property("yaw").toDouble() + 0.5);
        window->requestUpdate();
        bound.start(10000);
        loop.exec();
    };
    for (int i = 0; i < warmup; ++i)
        frame();
    int frames = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        frame();
        ++frames;
    }
    return frames * 1000.0 / std::max<qint64>(clock.elapsed(), 1);
}
