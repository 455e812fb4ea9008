#include "canvas/GradientHandles.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

GradientSpec twoStops(GradientSpec::Type type)
{
    GradientSpec spec;
    spec.type = type;
    spec.stops = {{0.0, QColor(Qt::red)}, {1.0, QColor(Qt::blue)}};
    return spec;
}

const QRectF kBox(100, 200, 400, 100);

} // namespace

// The handles stand over the box in its own units: a linear fill's ends, a
// radial fill's centre and a rim point to its right; nothing without stops
// or on an empty box.
TEST(GradientHandles, HandlesStandOverTheBoxInItsUnits)
{
    GradientSpec linear = twoStops(GradientSpec::Linear);
    linear.startX = 0.0;
    linear.startY = 0.5;
    linear.endX = 0.75;
    linear.endY = 1.0;
    GradientSpec radial = twoStops(GradientSpec::Radial);
    radial.centreX = 0.5;
    radial.centreY = 0.5;
    radial.radius = 0.25;

    struct Case
    {
        const char *what;
        GradientSpec spec;
        QRectF box;
        bool placed;
        QPointF start;
        QPointF end;
    };
    const Case cases[] = {
        {"linear", linear, kBox, true, QPointF(100, 250), QPointF(400, 300)},
        {"radial", radial, kBox, true, QPointF(300, 250), QPointF(400, 250)},
        {"no stops", GradientSpec(), kBox, false, {}, {}},
        {"a flat box", linear, QRectF(0, 0, 10, 0), false, {}, {}},
        {"a box of no size at all", linear, QRectF(), false, {}, {}},
        {"a box of unreadable size", linear, QRectF(0, 0, std::nan(""), 10), false, {}, {}},
    };
    for (const Case &c : cases) {
        const std::optional<GradientHandles::Placed> placed = GradientHandles::place(c.spec, c.box);
        ASSERT_EQ(placed.has_value(), c.placed) << c.what;
        if (!placed)
            continue;
        EXPECT_EQ(placed->start, c.start) << c.what;
        EXPECT_EQ(placed->end, c.end) << c.what;
        EXPECT_EQ(placed->spec.stops.size(), 2) << c.what;
    }
}

// A point within the tolerance takes the end first, then the start.
TEST(GradientHandles, AHitTakesTheEndBeforeTheStart)
{
    const GradientHandles::Placed near{twoStops(GradientSpec::Linear), QPointF(0, 0), QPointF(5, 0)};
    const GradientHandles::Placed apart{twoStops(GradientSpec::Linear), QPointF(0, 0), QPointF(100, 0)};
    struct Probe
    {
        const GradientHandles::Placed *placed;
        QPointF world;
        double tolerance;
        int expected;
    };
    const Probe probes[] = {
        {&near, QPointF(2, 0), 8.0, 1},   {&apart, QPointF(7.9, 0), 8.0, 0}, {&apart, QPointF(8.1, 0), 8.0, -1},
        {&apart, QPointF(95, 3), 8.0, 1}, {&apart, QPointF(50, 0), 8.0, -1}, {&apart, QPointF(0, 0), 0.0, 0},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(GradientHandles::hit(*p.placed, p.world, p.tolerance), p.expected)
            << p.world.x() << "," << p.world.y();
}

// A drag writes the held handle in box units, held to within a box of the
// box; a radial centre carries its focus along and its rim keeps a least
// radius; no handle or an empty box changes nothing.
TEST(GradientHandles, ADragWritesTheHeldHandleInBoxUnits)
{
    const GradientSpec linear = twoStops(GradientSpec::Linear);
    GradientSpec moved = GradientHandles::dragged(linear, 0, QPointF(300, 225), kBox);
    EXPECT_DOUBLE_EQ(moved.startX, 0.5);
    EXPECT_DOUBLE_EQ(moved.startY, 0.25);
    EXPECT_DOUBLE_EQ(moved.endX, linear.endX) << "the other end stays";
    moved = GradientHandles::dragged(linear, 1, QPointF(-100000, 100000), kBox);
    EXPECT_DOUBLE_EQ(moved.endX, -1.0);
    EXPECT_DOUBLE_EQ(moved.endY, 2.0);

    GradientSpec radial = twoStops(GradientSpec::Radial);
    radial.focalX = 0.6;
    radial.focalY = 0.4;
    moved = GradientHandles::dragged(radial, 0, QPointF(200, 250), kBox);
    EXPECT_DOUBLE_EQ(moved.centreX, 0.25);
    EXPECT_DOUBLE_EQ(moved.centreY, 0.5);
    EXPECT_DOUBLE_EQ(moved.focalX, 0.35) << "the focus keeps its offset from the centre";
    EXPECT_DOUBLE_EQ(moved.focalY, 0.4);
    moved = GradientHandles::dragged(radial, 1, QPointF(500, 250), kBox);
    EXPECT_DOUBLE_EQ(moved.radius, 0.5);
    moved = GradientHandles::dragged(radial, 1, QPointF(300, 250), kBox);
    EXPECT_DOUBLE_EQ(moved.radius, 0.001) << "a rim on the centre keeps a least radius";

    for (const auto &[handle, box] : {std::pair{-1, kBox}, std::pair{0, QRectF(0, 0, 0, 10)}}) {
        const GradientSpec same = GradientHandles::dragged(linear, handle, QPointF(300, 225), box);
        EXPECT_EQ(same.toJson(), linear.toJson());
    }

    GradientHandles drag;
    EXPECT_EQ(drag.holding(), -1);
    drag.grab(1);
    EXPECT_EQ(drag.holding(), 1);
    drag.release();
    EXPECT_EQ(drag.holding(), -1);
}

// The chrome: a radial fill adds its rim; the ramp runs from the first
// stop's colour to the last's, and each handle is a disc in its stop's
// colour.
TEST(GradientHandles, TheOverlayShowsTheRampAndARadialRim)
{
    const auto count = [](GradientSpec::Type type) {
        QList<OverlayItem> items;
        GradientHandles::appendOverlay(items, {twoStops(type), QPointF(0, 0), QPointF(100, 0)}, 1.0);
        return items;
    };
    const QList<OverlayItem> linear = count(GradientSpec::Linear);
    const QList<OverlayItem> radial = count(GradientSpec::Radial);
    EXPECT_EQ(radial.size(), linear.size() + 1);
    ASSERT_GE(linear.size(), 6);
    const OverlayItem &firstRamp = linear.at(1);
    const OverlayItem &lastRamp = linear.at(linear.size() - 5);
    EXPECT_GT(firstRamp.color.red(), firstRamp.color.blue()) << "the ramp starts red";
    EXPECT_GT(lastRamp.color.blue(), lastRamp.color.red()) << "and ends blue";
    int redDiscs = 0;
    int blueDiscs = 0;
    for (const OverlayItem &i : linear) {
        if (!i.fill)
            continue;
        redDiscs += i.color == QColor(Qt::red);
        blueDiscs += i.color == QColor(Qt::blue);
    }
    EXPECT_EQ(redDiscs, 1);
    EXPECT_EQ(blueDiscs, 1);
}
