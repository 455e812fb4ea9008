/*
 * Renders a canvas of forty squares offscreen with the tile debug overlay on and follows the flash
 * counters from one framebuffer grab to the next. The renderer's debug snapshot goes into
 * tileFlashes, which turns it into overlay items for the test to inspect. Every grab counts as one
 * frame, so adding or dropping a grab shifts the expected numbers.
 */
#include "CanvasTestSupport.h"
#include "canvas/CanvasParts.h"

#include "canvas/TileFlashes.h"

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::CanvasDoc;

TEST(CanvasTileDebug, RebuiltTilesFlashForSeventeenFramesThenFade)
{
    CanvasDoc t;
    for (int i = 0; i < 40; ++i)
        t.rect(QRectF((i % 8) * 40, (i / 8) * 40, 20, 20));
    t.view->backgroundColor = Qt::white;
    t.view->resize(640, 480);
    ASSERT_TRUE(t.view->frameVisibleContent());
    t.view->setTileDebugOverlay(true);
    ASSERT_TRUE(t.view->renderer.tileDebugEnabled);

    ASSERT_FALSE(t.view->grabFramebuffer().isNull()); // builds the tiles
    t.view->grabFramebuffer();                          // sees them rebuilt
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(t.view->owners().tileFlashes.fades().isEmpty());
    for (const TileFlashes::Fade &fade : std::as_const(t.view->owners().tileFlashes.fades()))
        EXPECT_EQ(fade.framesLeft, 17);
    EXPECT_TRUE(t.view->owners().tileFlashes.animating());

    // The flash is the tile filled with opacity falling from 17 x 0.4 / 18.
    QList<OverlayItem> items;
    t.view->owners().tileFlashes.append(t.view->renderer.tileDebugSnapshot(), items);
    int flashes = 0;
    for (const OverlayItem &item : items) {
        // Outlines carry no fill, so the filled items alone are counted, one per fade.
        if (!item.fill)
            continue;
        ++flashes;
        EXPECT_NEAR(item.fillOpacity, 17 * 0.4 / 18, 1e-12);
    }
    EXPECT_EQ(flashes, t.view->owners().tileFlashes.fades().size());

    // Sixteen grabs take each counter from 17 to 1. The next one removes the fade instead of
    // leaving it at 0.
    for (int frame = 0; frame < 16; ++frame)
        t.view->grabFramebuffer();
    for (const TileFlashes::Fade &fade : std::as_const(t.view->owners().tileFlashes.fades()))
        EXPECT_EQ(fade.framesLeft, 1);
    t.view->grabFramebuffer();
    EXPECT_TRUE(t.view->owners().tileFlashes.fades().isEmpty());
    EXPECT_FALSE(t.view->owners().tileFlashes.animating());
    // Outlines stay while the overlay is on; switching it off drops flashes.
    items.clear();
    t.view->owners().tileFlashes.append(t.view->renderer.tileDebugSnapshot(), items);
    EXPECT_FALSE(items.isEmpty());
    for (const OverlayItem &item : items)
        EXPECT_FALSE(item.fill);
    t.view->setTileDebugOverlay(false);
    EXPECT_TRUE(t.view->owners().tileFlashes.fades().isEmpty());
    EXPECT_EQ(t.view->owners().tileFlashes.oversizedFramesLeft(), 0);
}
