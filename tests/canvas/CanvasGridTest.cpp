/*
 * Checks that a grid keeps its lines while the camera and the visibility switch stay the same, and
 * that extreme cameras give few, finite lines or none. Both tests hold a GridOn while they ask a
 * CanvasGrid for lines, because the switch lives in a GridSettings singleton shared by the whole
 * process.
 */
#include "canvas/CanvasGrid.h"

#include "render2d/CanvasCamera.h"
#include "settings/GridSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace VRO;

namespace {

// The destructor also runs when a failed ASSERT leaves the test early. It sets the switch to off
// and does not restore an earlier value.
struct GridOn
{
    GridOn() { GridSettings::instance().setVisible(true); }
    ~GridOn() { GridSettings::instance().setVisible(false); }
};

CanvasCamera camera(QPointF center, double zoom)
{
    CanvasCamera c;
    c.center = center;
    c.zoom = zoom;
    c.viewportSize = QSizeF(400, 300);
    return c;
}

} // namespace

// No canvas: an unchanged camera reuses the lines, any change builds them
// again, and so does the grid switch.
TEST(CanvasGrid, BuildsOncePerCameraAndSwitch)
{
    GridOn on;
    CanvasGrid grid;
    CanvasCamera c = camera(QPointF(0, 0), 1.0);
    const int size = int(grid.lines(c).size());
    ASSERT_GT(size, 2);
    EXPECT_EQ(grid.lines(c).size(), size);
    // Two calls with an equal camera count as one build.
    EXPECT_EQ(grid.builds(), 1);
    c.rotation = 0.2;
    grid.lines(c);
    EXPECT_EQ(grid.builds(), 2);
    GridSettings::instance().setVisible(false);
    EXPECT_TRUE(grid.lines(c).isEmpty());
    // An empty result counts as a build too: first lines, rotation, switch off make 3.
    EXPECT_EQ(grid.builds(), 3);
}

// Hostile cameras draw no grid or a bounded one, never millions of lines.
TEST(CanvasGrid, DegenerateCamerasDrawABoundedGridOrNone)
{
    GridOn on;
    // NaN fails every ordered comparison, so a test such as zoom <= 0 does not catch it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *name;
        CanvasCamera camera;
        bool empty;
    };
    CanvasCamera noSize = camera(QPointF(0, 0), 1.0);
    noSize.viewportSize = QSizeF(0, 0);
    CanvasCamera huge = camera(QPointF(0, 0), 1.0);
    huge.viewportSize = QSizeF(1e9, 1e9);
    // False does not demand lines: an empty grid passes those cases as well.
    const Case cases[] = {
        {"zero zoom", camera(QPointF(0, 0), 0.0), true},
        {"negative zoom", camera(QPointF(0, 0), -2.0), true},
        {"zoom not a number", camera(QPointF(0, 0), nan), true},
        {"infinite zoom", camera(QPointF(0, 0), inf), true},
        {"centre not a number", camera(QPointF(nan, 0), 1.0), true},
        {"centre infinitely far", camera(QPointF(inf, -inf), 1.0), true},
        {"no viewport", noSize, true},
        {"a viewport of millions of lines", huge, true},
        {"far from the origin, zoomed in", camera(QPointF(1e15, 1e15), 1e6), false},
        {"zoomed far out", camera(QPointF(0, 0), 1e-12), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new grid per case, so no lines kept from the previous camera can answer.
        CanvasGrid grid;
        const QList<OverlayItem> &lines = grid.lines(c.camera);
        if (c.empty)
            EXPECT_TRUE(lines.isEmpty()) << lines.size();
        // At most 2006 items, checked for every case.
        EXPECT_LE(lines.size(), 2 * 1002 + 2);
        for (const OverlayItem &item : lines) {
            const QRectF r = item.path.boundingRect();
            ASSERT_TRUE(std::isfinite(r.left()) && std::isfinite(r.right()) && std::isfinite(r.top())
                        && std::isfinite(r.bottom()));
        }
    }
}
