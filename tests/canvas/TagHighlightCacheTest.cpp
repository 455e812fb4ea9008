#include "canvas/TagHighlightCache.h"

#include <gtest/gtest.h>

using namespace VRO;

// No canvas: what a kept set of boxes serves and what makes it build again.
TEST(TagHighlightCache, ServesOnlyItsStyleWithinItsAreaWhileFresh)
{
    const UniqueId style;
    const UniqueId other;
    const QRectF area(-100, -100, 400, 400);
    QPainterPath boxes;
    boxes.addRect(QRectF(0, 0, 10, 10));

    TagHighlightCache cache;
    EXPECT_FALSE(cache.serves(style, QRectF(0, 0, 100, 100))) << "an empty cache served";
    cache.store(boxes, style, area);
    EXPECT_EQ(cache.builds(), 1);
    EXPECT_EQ(cache.boxes(), boxes);

    struct Case
    {
        const char *name;
        UniqueId style;
        QRectF visible;
        bool serves;
    };
    const Case cases[] = {
        {"the same view", style, QRectF(0, 0, 100, 100), true},
        {"a pan within the area", style, QRectF(150, 150, 100, 100), true},
        {"the whole area", style, area, true},
        {"a pan past the area", style, QRectF(250, 0, 100, 100), false},
        {"zoomed out past the area", style, QRectF(-200, -200, 800, 800), false},
        {"another style", other, QRectF(0, 0, 100, 100), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cache.serves(c.style, c.visible), c.serves);
    }

    cache.invalidate();
    EXPECT_FALSE(cache.serves(style, QRectF(0, 0, 100, 100))) << "a changed drawing kept the boxes";
    cache.store(boxes, style, area);
    ASSERT_TRUE(cache.serves(style, QRectF(0, 0, 100, 100)));
    cache.expire();
    EXPECT_FALSE(cache.serves(style, QRectF(0, 0, 100, 100))) << "aged boxes served";
    EXPECT_EQ(cache.builds(), 2);
}
