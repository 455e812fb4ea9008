#pragma once

// Helpers of the suites that drive the window's 3D view through its hosted
// Qt Quick scene, opened as a user opens it: through the 2D/3D toggle,
// exposed, baked, with a camera and drawn frames.
#include "app/MainWindow.h"
#include "app/UnifiedViewport.h"
#include "canvas/Canvas2DView.h"
#include "view3d/Viewport3D.h"

#include "support/WaitUntil.h"
#include "support/WorkbenchTools.h"
#include "tests/support/FrameSwaps.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace VRO::test {

// Picking and grabs see what the last two frames drew. The bound allows for
// a software GPU shared by many windows at once, where one frame of the
// whole window can take seconds.
inline void settleFrames(QQuickView *quick)
{
    ASSERT_TRUE(waitForFrames(quick, 2, 20000));
}

inline void settleFrames(Viewport3D *view) { settleFrames(view->quickWindow()); }
inline void settleScene(Viewport3D *view) { settleFrames(view->quickWindow()); }

// The view shown with its scene laid out.
inline void waitForShownScene(Viewport3D *view)
{
    ASSERT_TRUE(waitUntil([&] {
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
    ASSERT_TRUE(waitUntil([&] { return std::abs(root->property("dist").toDouble() - distance) < 1e-6; }));
}

// The window shown at a size that leaves the view room beside its panels.
inline void openWindow(MainWindow &window, Document *&document, Canvas2DView *&canvas)
{
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    document = window.document();
    canvas = window.viewFrames().designCanvas();
    ASSERT_TRUE(document && canvas);
}

// Brings the active frame to 3D (a 3D tool may have done so already) and
// waits for its scene to be shown.
inline void showWindow3D(MainWindow &window, Viewport3D *&view)
{
    if (window.viewFrames().primaryFrame()->mode() != UnifiedViewport::View3D) {
        auto *toggle = window.findChild<QAction *>(QStringLiteral("toggle-2d-3d-view"));
        ASSERT_NE(toggle, nullptr);
        toggle->trigger();
    }
    view = window.viewFrames().primary3D();
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(waitForShownScene(view));
}

// The camera waits for the first bake: the document must show something.
inline void showPrimary3D(MainWindow &window, Viewport3D *&view, double yaw, double pitch, double distance,
                          const glm::dvec3 &target, bool orthographic)
{
    ASSERT_NO_FATAL_FAILURE(showWindow3D(window, view));
    view->forceRebuildNow();
    ASSERT_NO_FATAL_FAILURE(placeCamera(view, yaw, pitch, distance, target, orthographic));
    settleScene(view);
}

// The window with its 3D view looking straight down, orthographic, over the
// plan point (1000, 0): a pixel is 0.828 × distance ÷ height scene units,
// plan y grows down the view.
struct TopDownWindow3D
{
    static constexpr double kDistance = 6000;
    MainWindow window;
    Document *doc = nullptr;
    Viewport3D *view = nullptr;
    Canvas2DView *canvas = nullptr;

    void open() { ASSERT_NO_FATAL_FAILURE(openWindow(window, doc, canvas)); }
    void show3D() { ASSERT_NO_FATAL_FAILURE(showPrimary3D(window, view, 0, -89.99, kDistance, {1000, 0, 0}, true)); }
    QQuickItem *root() const { return view->quickWindow()->rootObject(); }
    void settle() { settleFrames(view->quickWindow()); }
    double unitsPerPixel() const { return 0.828 * kDistance / root()->height(); }
    QPoint pixelOf(double x, double y) const
    {
        const double w = root()->width(), h = root()->height();
        return QPoint(qRound(w / 2 + (x - 1000) / unitsPerPixel()), qRound(h / 2 + y / unitsPerPixel()));
    }
};

} // namespace VRO::test
