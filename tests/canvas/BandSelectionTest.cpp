#include "canvas/BandSelection.h"
#include "render2d/CanvasCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace VRO;

// Which way the band was drawn decides crossing, on screen, not in the
// world: a view turned half round draws the same world band the other way.
TEST(BandSelection, CrossingFollowsTheScreenDirection)
{
    CanvasCamera upright;
    upright.viewportSize = QSizeF(800, 600);
    CanvasCamera turned = upright;
    turned.rotation = std::numbers::pi;

    struct Case
    {
        const char *what;
        QPointF from;
        QPointF to;
        const CanvasCamera *camera;
        bool crossing;
    };
    const Case cases[] = {
        {"left to right holds", QPointF(-10, -10), QPointF(10, 10), &upright, false},
        {"right to left crosses", QPointF(10, -10), QPointF(-10, 10), &upright, true},
        {"up or down alone holds", QPointF(0, -10), QPointF(0, 10), &upright, false},
        {"turned view: left to right in the world crosses", QPointF(-10, -10), QPointF(10, 10), &turned, true},
        {"turned view: right to left in the world holds", QPointF(10, -10), QPointF(-10, 10), &turned, false},
    };
    for (const Case &c : cases) {
        BandSelection band;
        band.begin(c.from, BandSelection::Replace);
        ASSERT_TRUE(band.extendTo(c.to)) << c.what;
        EXPECT_EQ(band.crossing(*c.camera), c.crossing) << c.what;
        const QRectF r = band.rect();
        // Normalised whichever way it was drawn.
        EXPECT_DOUBLE_EQ(r.width(), std::abs(c.to.x() - c.from.x())) << c.what;
        EXPECT_DOUBLE_EQ(r.height(), std::abs(c.to.y() - c.from.y())) << c.what;
        EXPECT_DOUBLE_EQ(r.left(), std::min(c.from.x(), c.to.x())) << c.what;
        EXPECT_DOUBLE_EQ(r.bottom(), std::max(c.from.y(), c.to.y())) << c.what;
    }
}

// A band runs from its press to its release; its mode holds while it runs,
// and the corners stay readable after it ends so the release can resolve it.
TEST(BandSelection, RunsFromBeginToEndAndKeepsItsCorners)
{
    BandSelection band;
    EXPECT_FALSE(band.active());
    EXPECT_FALSE(band.extendTo(QPointF(5, 5))) << "no band yet";
    EXPECT_EQ(band.current(), QPointF());

    const BandSelection::Mode modes[] = {BandSelection::Replace, BandSelection::Add, BandSelection::Remove};
    for (BandSelection::Mode mode : modes) {
        band.begin(QPointF(1, 2), mode);
        EXPECT_TRUE(band.active());
        EXPECT_EQ(band.mode(), mode);
        EXPECT_EQ(band.start(), QPointF(1, 2));
        EXPECT_EQ(band.current(), QPointF(1, 2)) << "a fresh band has no extent";
        EXPECT_TRUE(band.rect().isEmpty());
        ASSERT_TRUE(band.extendTo(QPointF(-3, 8)));
        EXPECT_EQ(band.mode(), mode) << "moving keeps the mode";
        band.end();
        EXPECT_FALSE(band.active());
        EXPECT_EQ(band.mode(), BandSelection::Replace) << "an ended band takes nothing away";
        EXPECT_EQ(band.rect(), QRectF(QPointF(-3, 2), QPointF(1, 8)));
        EXPECT_FALSE(band.extendTo(QPointF(100, 100))) << "an ended band no longer follows";
        EXPECT_EQ(band.current(), QPointF(-3, 8));
    }
}
