#pragma once

// Benches that open drawings in the main window show it first, as a user's
// window is up before anything opens.

#include "app/MainWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

// Shows the window and runs the event loop until it reports it is ready, at
// most `timeoutMs`; true when it did.
inline bool showUntilReady(VRO::MainWindow &window, int timeoutMs = 10000)
{
    bool ready = false;
    QEventLoop loop;
    QObject::connect(&window, &VRO::MainWindow::ready, &loop, [&] {
        ready = true;
        loop.quit();
    });
    window.show();
    if (!ready) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QApplication::processEvents();
    return ready;
}
