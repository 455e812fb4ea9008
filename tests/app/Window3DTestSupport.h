#pragma once

// The window's primary 3D view as a user opens it: through the 2D/3D toggle,
// exposed, baked, with a camera and drawn frames.
#include "app/MainWindow.h"
#include "view3d/Viewport3D.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>

#include <QTest>

#include <cmath>

namespace VRO::test {

// Two frames drawn since the call: picks see what the last one showed.
inline void settleScene(Viewport3D *view)
{
    QSignalSpy frames(view->quickWindow(), &QQuickWindow::frameSwapped);
    view->quickWindow()->update();
    ASSERT_TRUE(waitUntil([&] { return frames.count() >= 2 || (view->quickWindow()->update(), false); }));
}

// The window shown at a size that leaves the view room beside its panels.
inline void openWindow(MainWindow &window, Document *&document, Canvas2DView *&canvas)
{
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    document = window.document();
    canvas = window.designCanvasView();
    ASSERT_TRUE(document && canvas);
}

// The camera waits for the first bake: the document must show something.
inline void showPrimary3D(MainWindow &window, Viewport3D *&view, double yaw, double pitch, double distance,
                          const glm::dvec3 &target, bool orthographic)
{
    auto *toggle = window.findChild<QAction *>(QStringLiteral("toggle-2d-3d-view"));
    ASSERT_NE(toggle, nullptr);
    toggle->trigger();
    view = window.primaryViewport3D();
    ASSERT_TRUE(waitUntil([&] {
        return view && view->isVisible() && view->quickWindow() && view->quickWindow()->isExposed()
               && view->quickWindow()->rootObject()->height() > 100;
    }));
    view->forceRebuildNow();
    view->applyDocCamera(yaw, pitch, distance, target, orthographic);
    QQuickItem *root = view->quickWindow()->rootObject();
    ASSERT_TRUE(waitUntil([&] { return std::abs(root->property("dist").toDouble() - distance) < 1e-6; }));
    settleScene(view);
}

} // namespace VRO::test
