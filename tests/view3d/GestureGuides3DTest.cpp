// The guides a 3D gesture draws on their own, into a plain geometry: the
// dashed line and cross of a drag's snap and the world axis a free move is
// held to, as the session has them, and their clearing.
#include "view3d/GestureGuides3D.h"

#include "view3d/GestureSession.h"
#include "view3d/SceneGeometry3D.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

struct Guides
{
    GestureSession session;
    SceneGeometry3D geometry;
    GestureGuides3D guides{session};

    Guides() { guides.setGeometry(&geometry); }
    void snapAt(const glm::dvec3 &point, const glm::dvec3 &axisPoint, double pixelSize)
    {
        session.snapHit = true;
        session.snapPoint = point;
        session.snapAxisPoint = axisPoint;
        session.pixelSize = pixelSize;
    }
};

TEST(GestureGuides3D, ASnapShowsItsDashedLineAndCrossAtSixPixels)
{
    const struct
    {
        const char *what;
        glm::dvec3 axisPoint;
        double pixelSize;
        int segments;
    } cases[] = {
        // 1200 long in dashes and gaps of 6: 100 dashes, and a dash an arm.
        {"six-pixel dashes", {1200, 0, 0}, 1.0, 103},
        {"larger pixels, longer dashes", {1200, 0, 0}, 2.0, 53},
        {"a snap on its axis: the cross alone", {0, 0, 0}, 1.0, 3},
        // No pixel size yet: the dashes are held to 600 however short they'd be.
        {"at most 600 dashes a guide", {1200, 0, 0}, 0.0, 603},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Guides g;
        g.snapAt({0, 0, 0}, c.axisPoint, c.pixelSize);
        g.guides.showSnap(true, QPointF());
        EXPECT_EQ(g.guides.segments(), c.segments);
        EXPECT_TRUE(g.geometry.hasData());
    }
}

TEST(GestureGuides3D, NothingSnappedOrNoAxisClearsWhatWasDrawn)
{
    enum Show { SnapHidden, SnapMissed, NoAxis, AxisOutOfRange };
    for (Show show : {SnapHidden, SnapMissed, NoAxis, AxisOutOfRange}) {
        SCOPED_TRACE(int(show));
        Guides g;
        g.snapAt({0, 0, 0}, {600, 0, 0}, 1.0);
        g.guides.showSnap(true, QPointF());
        ASSERT_TRUE(g.geometry.hasData());
        switch (show) {
        case SnapHidden:
            g.guides.showSnap(false, QPointF());
            break;
        case SnapMissed:
            g.session.snapHit = false;
            g.guides.showSnap(true, QPointF());
            break;
        case NoAxis:
            g.session.moveAxisSnap = -1;
            g.guides.showMoveAxis(QPointF(), 1000.0f);
            break;
        case AxisOutOfRange:
            g.session.moveAxisSnap = 3;
            g.guides.showMoveAxis(QPointF(), 1000.0f);
            break;
        }
        EXPECT_FALSE(g.geometry.hasData());
        EXPECT_EQ(g.guides.segments(), 0);
    }
    const GestureSession session;
    GestureGuides3D unbound{session};
    unbound.showSnap(false, QPointF());
    EXPECT_EQ(unbound.segments(), 0) << "no scene yet: nothing to clear";
}

// The axis runs through the move's start, four scene radii either side or
// 8000 pixels where that is more, in baked space about the bake origin
// (document y is baked z, height baked y).
TEST(GestureGuides3D, TheMoveAxisReachesPastTheScene)
{
    const struct
    {
        const char *what;
        int axis;
        float sceneRadius;
        double pixelSize;
        QVector3D min, max;
    } cases[] = {
        {"x, four radii", 0, 5000.0f, 1.0, {-19900, 300, -200}, {20100, 300, -200}},
        {"y, 8000 pixels of a small scene", 1, 10.0f, 2.0, {100, 300, -16200}, {100, 300, 15800}},
        {"z, the height", 2, 1000.0f, 1.0, {100, -7700, -200}, {100, 8300, -200}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Guides g;
        g.session.moveAxisSnap = c.axis;
        g.session.moveAxisSnapOrigin = {200, 100, 300};
        g.session.pixelSize = c.pixelSize;
        g.guides.showMoveAxis(QPointF(100, 300), c.sceneRadius);
        EXPECT_EQ(g.guides.segments(), 600) << "a guide that long is at its cap";
        // The last gap may end it a dash short.
        const double dash = double((c.max - c.min).length()) / 1200.0;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(g.geometry.boundsMin()[k], c.min[k], 1.0) << k;
            EXPECT_NEAR(g.geometry.boundsMax()[k], c.max[k], dash + 1.0) << k;
        }
    }
}

} // namespace
