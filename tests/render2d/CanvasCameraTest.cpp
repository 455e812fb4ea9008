/*
 * Checks the camera's arithmetic, mainly on an 800 by 600 viewport at zoom 2, where a world unit
 * is two pixels and the centre lies at pixel (400, 300). Expected values are worked out by hand,
 * or one mapping is checked against another. The limits on zoom and centre are covered too, as are
 * inputs that must change nothing.
 */
#include "render2d/CanvasCamera.h"

#include <gtest/gtest.h>

#include <cmath>

using VRO::CanvasCamera;

namespace {

CanvasCamera camera800x600()
{
    CanvasCamera c;
    c.zoom = 2.0;
    c.viewportSize = QSizeF(800, 600);
    return c;
}

void expectPoint(QPointF actual, QPointF expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

} // namespace

TEST(CanvasCamera, MapsWorldAndScreenBothWays)
{
    CanvasCamera c = camera800x600();
    // 400 + 10 * 2 = 420 and 300 - 5 * 2 = 290: world y grows down the screen, as pixels do.
    expectPoint(c.worldToScreen({10, -5}), {420, 290});
    expectPoint(c.screenToWorld({0, 0}), {-200, -150});
    c.rotation = 0.7;
    c.center = {33, -12};
    const QPointF w(123.5, -77.25);
    expectPoint(c.screenToWorld(c.worldToScreen(w)), w);
}

TEST(CanvasCamera, VisibleRectFollowsRotation)
{
    CanvasCamera c = camera800x600();
    EXPECT_EQ(c.visibleWorldRect(), QRectF(-200, -150, 400, 300));
    c.rotation = M_PI / 2;
    // A quarter turn swaps the sides of the 400 by 300 rectangle around the same centre.
    const QRectF r = c.visibleWorldRect();
    EXPECT_NEAR(r.x(), -150, 1e-9);
    EXPECT_NEAR(r.y(), -200, 1e-9);
    EXPECT_NEAR(r.width(), 300, 1e-9);
    EXPECT_NEAR(r.height(), 400, 1e-9);
}

TEST(CanvasCamera, ViewProjectionMatchesWorldToScreen)
{
    CanvasCamera c = camera800x600();
    c.rotation = 0.3;
    c.center = {50, 20};
    const QPointF w(17, -40);
    const QPointF s = c.worldToScreen(w);
    const QVector3D ndc = c.viewProjectionMatrix().map(QVector3D(float(w.x()), float(w.y()), 0));
    // Pixels 0 to 800 become -1 to 1, and y is turned over because it points up in clip space. The
    // matrix holds floats, hence the wider tolerance.
    EXPECT_NEAR(ndc.x(), 2 * s.x() / 800 - 1, 1e-4);
    EXPECT_NEAR(ndc.y(), 1 - 2 * s.y() / 600, 1e-4);

    CanvasCamera degenerate;
    degenerate.viewportSize = QSizeF(0, 0);
    const QMatrix4x4 m = degenerate.viewProjectionMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(m.constData()[i]));
}

TEST(CanvasCamera, ZoomAndPanKeepThePointUnderTheCursor)
{
    CanvasCamera c = camera800x600();
    c.zoomAt({400, 300}, 2);
    expectPoint(c.center, {0, 0});
    EXPECT_DOUBLE_EQ(c.zoom, 4);

    c = camera800x600();
    c.zoomAt({0, 0}, 2);
    expectPoint(c.worldToScreen({-200, -150}), {0, 0});
    // Factors of zero and below are ignored, so the zoom stays at 2 * 2.
    c.zoomAt({0, 0}, 0);
    c.zoomAt({0, 0}, -1);
    EXPECT_DOUBLE_EQ(c.zoom, 4);

    c = camera800x600();
    // Dragging 10 pixels to the right moves the centre left by 10 / 2 world units.
    c.panByPixels({10, 0});
    expectPoint(c.center, {-5, 0});
}

TEST(CanvasCamera, ClampsZoomAndCenter)
{
    CanvasCamera c;
    c.setZoom(0);
    EXPECT_DOUBLE_EQ(c.zoom, 1e-6);
    c.setZoom(1e12);
    EXPECT_DOUBLE_EQ(c.zoom, 1e9);
    c.clampCenter({2e8, -2e8});
    expectPoint(c.center, {1e8, -1e8});
}

TEST(CanvasCamera, FramesRectangles)
{
    struct Case
    {
        QRectF rect;
        double margin;
        QPointF center;
        double zoom;
    };
    // The tighter side decides: 800 * 0.9 / 1000 = 0.72 against 600 * 0.9 / 500 = 1.08. A margin
    // of 0.5 would leave no room, so a tenth of the viewport is kept; a negative margin counts as
    // 0; a rectangle without width is fitted by its height.
    const Case cases[] = {
        {{0, 0, 1000, 500}, 0.05, {500, 250}, 0.72},
        {{0, 0, 1000, 500}, 0.5, {500, 250}, 800 * 0.09999999999999998 / 1000},
        {{0, 0, 1000, 500}, -1, {500, 250}, 0.8},
        {{0, 0, 0, 500}, 0.0, {0, 250}, 600.0 / 500},
    };
    for (const Case &k : cases) {
        CanvasCamera c = camera800x600();
        c.frameWorldRect(k.rect, k.margin);
        expectPoint(c.center, k.center);
        EXPECT_NEAR(c.zoom, k.zoom, 1e-12) << k.margin;
    }
    CanvasCamera c = camera800x600();
    // Neither width nor height leaves nothing to fit, so zoom and centre both stay.
    c.frameWorldRect(QRectF(5, 5, 0, 0), 0.1);
    EXPECT_DOUBLE_EQ(c.zoom, 2.0);
    expectPoint(c.center, {0, 0});
}
