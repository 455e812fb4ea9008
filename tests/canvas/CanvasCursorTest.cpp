#include "canvas/CanvasCursor.h"

#include <gtest/gtest.h>

#include <limits>

using namespace VRO;

// Positions round to the nearest pixel; those beyond a pixel's range, even
// infinite ones, are held within it instead of overflowing.
TEST(CanvasCursor, PositionsRoundToPixelsWithinRange)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr int top = std::numeric_limits<int>::max();
    constexpr int bottom = std::numeric_limits<int>::min();
    struct Case
    {
        QPointF at;
        QPoint pixel;
    };
    const Case cases[] = {
        {{0.0, 0.0}, {0, 0}},
        {{10.4, 10.6}, {10, 11}},
        {{-2.6, -0.4}, {-3, 0}},
        {{1e12, -1e12}, {top, bottom}},
        {{inf, -inf}, {top, bottom}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CanvasCursor::pixelOf(c.at), c.pixel) << c.at.x() << "," << c.at.y();
}

// Unknown until first placed; then the last place it was put.
TEST(CanvasCursor, KnownOnceThePointerHasBeenOverTheCanvas)
{
    CanvasCursor cursor;
    EXPECT_FALSE(cursor.known());
    cursor.place(QPointF(3.6, 4.2));
    EXPECT_TRUE(cursor.known());
    EXPECT_EQ(cursor.pos(), QPoint(4, 4));
    cursor.place(QPoint(-7, 9));
    EXPECT_EQ(cursor.pos(), QPoint(-7, 9));
}
