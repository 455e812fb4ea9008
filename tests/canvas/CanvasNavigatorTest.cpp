#include "canvas/CanvasNavigator.h"

#include "render2d/CanvasCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace VRO;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const QSizeF kView(800.0, 600.0);

bool near(QPointF a, QPointF b, double tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

} // namespace

// Framed content fills the view about its middle; what is smaller than the
// least extent on a side (a point, a line) frames as that extent, and content
// that is not finite leaves the view where it was.
TEST(CanvasNavigator, FramingShowsContentAboutItsMiddleAndRefusesWhatIsNotFinite)
{
    struct Case
    {
        const char *what;
        QRectF content;
        bool framed;
        QPointF middle;
        double shownWidth; // world units across the view at zero margin
    };
    const double least = CanvasNavigator::kMinFrameExtent;
    const Case cases[] = {
        {"a wide rectangle", QRectF(0, 0, 8000, 1000), true, QPointF(4000, 500), 8000},
        {"a tall rectangle", QRectF(0, 0, 1000, 6000), true, QPointF(500, 3000), 8000},
        {"corners given backwards", QRectF(8000, 1000, -8000, -1000), true, QPointF(4000, 500), 8000},
        {"a point", QRectF(50, -20, 0, 0), true, QPointF(50, -20), least * 800.0 / 600.0},
        {"a flat line", QRectF(0, 10, 20000, 0), true, QPointF(10000, 10), 20000},
        {"a corner not a number", QRectF(kNaN, 0, 10, 10), false, {}, 0},
        {"an endless width", QRectF(0, 0, kInf, 10), false, {}, 0},
        {"an endless height", QRectF(0, 0, 10, -kInf), false, {}, 0},
        {"a corner far beyond", QRectF(-kInf, 0, 10, 10), false, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CanvasCamera camera;
        camera.center = QPointF(7, 7);
        camera.zoom = 3.0;
        CanvasNavigator navigator(camera);
        EXPECT_EQ(navigator.frameContent(kView, c.content, 0.0), c.framed);
        if (!c.framed) {
            EXPECT_EQ(camera.center, QPointF(7, 7));
            EXPECT_EQ(camera.zoom, 3.0);
            continue;
        }
        EXPECT_EQ(camera.viewportSize, kView);
        EXPECT_TRUE(near(camera.center, c.middle, 1e-6));
        EXPECT_NEAR(camera.visibleWorldRect().width(), c.shownWidth, c.shownWidth * 1e-9);
    }
}

// A wheel turn zooms about the cursor: the world point under it stays, a
// turn back undoes it, and two notches zoom as far as one of twice the size.
TEST(CanvasNavigator, WheelZoomKeepsThePointUnderTheCursor)
{
    CanvasCamera camera;
    CanvasNavigator navigator(camera);
    navigator.syncViewportSize(kView);
    navigator.applyViewState(QPointF(1000, 2000), 0.5, 0.3);
    const QPointF cursor(120, 480);
    const QPointF under = camera.screenToWorld(cursor);

    navigator.zoomAt(cursor, CanvasNavigator::wheelFactor(2.0));
    EXPECT_NEAR(camera.zoom, 0.5 * 1.44, 1e-12);
    EXPECT_TRUE(near(camera.screenToWorld(cursor), under, 1e-6));

    navigator.zoomAt(cursor, CanvasNavigator::wheelFactor(-1.0));
    navigator.zoomAt(cursor, CanvasNavigator::wheelFactor(-1.0));
    EXPECT_NEAR(camera.zoom, 0.5, 1e-12);
    EXPECT_TRUE(near(camera.screenToWorld(cursor), under, 1e-6));
    EXPECT_EQ(CanvasNavigator::wheelFactor(0.0), 1.0);
}

// A pan moves the world with the pointer, whatever the view's turn.
TEST(CanvasNavigator, PanMovesTheWorldWithThePointer)
{
    CanvasCamera camera;
    CanvasNavigator navigator(camera);
    navigator.syncViewportSize(kView);
    navigator.applyViewState(QPointF(0, 0), 2.0, 0.7);
    const QPointF grabbed = camera.screenToWorld(QPointF(300, 300));
    navigator.panByPixels(QPoint(40, -25));
    EXPECT_TRUE(near(camera.worldToScreen(grabbed), QPointF(340, 275), 1e-6));
}

// A restored view is held within the camera's limits; a render of a sheet
// viewport's source shows it north up, framed as it is.
TEST(CanvasNavigator, RestoredViewsStayWithinLimitsAndSourceRendersAreUnturned)
{
    CanvasCamera camera;
    CanvasNavigator navigator(camera);
    navigator.applyViewState(QPointF(-1e12, 5), 1e20, 1.25);
    EXPECT_EQ(camera.center, QPointF(-1e8, 5));
    EXPECT_EQ(camera.zoom, 1e9);
    EXPECT_EQ(camera.rotation, 1.25);
    navigator.applyViewState(QPointF(0, 0), -4.0, 0.0);
    EXPECT_GT(camera.zoom, 0.0);

    navigator.applyViewState(QPointF(0, 0), 1.0, 1.25);
    navigator.unturn(QSizeF(400, 400));
    navigator.frameExactly(QSizeF(400, 400), QRectF(0, 0, 20, 20), 0.0);
    EXPECT_EQ(camera.rotation, 0.0);
    EXPECT_TRUE(near(camera.worldToScreen(QPointF(0, 0)), QPointF(0, 0), 1e-6));
    EXPECT_TRUE(near(camera.worldToScreen(QPointF(20, 20)), QPointF(400, 400), 1e-6));
}
