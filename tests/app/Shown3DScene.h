#pragma once

// Waiting on the window's hosted 3D scene.

#include "view3d/Viewport3D.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>

#include <cmath>

namespace VRO::test {

// The view shown with its scene laid out.
inline void waitForShownScene(Viewport3D *view)
{
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickView *quick = view->quickWindow();
        return view->isVisible() && quick && quick->isExposed() && quick->height() > 100 && quick->rootObject()
               && quick->rootObject()->height() > 100;
    }));
}

// The scene's camera at a document camera.
inline void placeCamera(Viewport3D *view, double yaw, double pitch, double distance, const glm::dvec3 &target,
                        bool ortho)
{
    view->applyDocCamera(yaw, pitch, distance, target, ortho);
    QQuickItem *root = view->quickWindow()->rootObject();
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(root->property("dist").toDouble() - distance) < 1e-6; }));
}

// Two frames drawn since the call: Qt's pick sees what the last one drew.
inline void settleFrames(Viewport3D *view)
{
    QSignalSpy frames(view->quickWindow(), &QQuickWindow::frameSwapped);
    view->quickWindow()->update();
    ASSERT_TRUE(test::waitUntil([&] { return frames.count() >= 2 || (view->quickWindow()->update(), false); }));
}

} // namespace VRO::test
