#pragma once

// Helpers of the suites that drive the window's 3D view through its hosted
// Qt Quick scene.
#include "app/MainWindow.h"
#include "app/UnifiedViewport.h"
#include "canvas/Canvas2DView.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "view3d/Viewport3D.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include <utility>

namespace VRO::test {

// The tool of that type in the window's workbench, with its set.
template <typename T>
std::pair<ToolSet *, T *> findTool(MainWindow &window)
{
    for (ToolSet *set : window.currentWorkbench()->toolSets())
        for (Tool *tool : set->tools())
            if (auto *found = qobject_cast<T *>(tool))
                return {set, found};
    return {nullptr, nullptr};
}

// Picking and grabs see what the last two frames drew.
inline void settleFrames(QQuickView *quick)
{
    QSignalSpy frames(quick, &QQuickWindow::frameSwapped);
    quick->update();
    ASSERT_TRUE(waitUntil([&] { return frames.count() >= 2 || (quick->update(), false); }));
}

// Brings the active frame to 3D (a 3D tool may have done so already) and
// waits for its scene to be shown.
inline void showWindow3D(MainWindow &window, Viewport3D *&view)
{
    if (window.primaryViewport()->mode() != UnifiedViewport::Mode3D) {
        auto *toggle = window.findChild<QAction *>(QStringLiteral("toggle-2d-3d-view"));
        ASSERT_NE(toggle, nullptr);
        toggle->trigger();
    }
    view = window.primaryViewport3D();
    ASSERT_TRUE(waitUntil([&] {
        return view && view->isVisible() && view->quickWindow() && view->quickWindow()->isExposed()
               && view->quickWindow()->rootObject() && view->quickWindow()->rootObject()->height() > 100;
    }));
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

    void open()
    {
        window.resize(1200, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        doc = window.document();
        canvas = window.designCanvasView();
        ASSERT_TRUE(doc && canvas);
    }
    void show3D()
    {
        ASSERT_NO_FATAL_FAILURE(showWindow3D(window, view));
        view->forceRebuildNow();
        view->applyDocCamera(0, -89.99, kDistance, {1000, 0, 0}, true);
        ASSERT_TRUE(waitUntil([&] { return std::abs(root()->property("dist").toDouble() - kDistance) < 1e-6; }));
        settle();
    }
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
